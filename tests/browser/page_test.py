#!/usr/bin/env python3
"""The service's page in a real browser: headless Chromium, driven through
chromedriver by Selenium, against `vantrel-cli serve --simulate --http` on a
folder of remotes made for each test.

    page_test.py --cli PATH/vantrel-cli [unittest arguments, e.g. PageTest.test_play]
    page_test.py --cli PATH/vantrel-cli --screenshots DIR

Exits 77 (skipped) when Chromium, chromedriver or Selenium is missing.
"""

import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

SKIPPED = 77
CHROMIUM = shutil.which('chromium') or '/usr/bin/chromium'
CHROMEDRIVER = shutil.which('chromedriver') or '/usr/bin/chromedriver'

try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException
    from selenium.webdriver.chrome.service import Service as DriverService
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    webdriver = None

CLI = ''
DATA = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data'))
# A button's name that is markup, which the page must show as text.
XSS_NAME = '<img src=x onerror=alert(1)>'
STARTUP_S = 10.0


def missing_tools():
    missing = []
    if webdriver is None:
        missing.append('Selenium for Python 3 (Debian package python3-selenium)')
    if not os.access(CHROMIUM, os.X_OK):
        missing.append('Chromium (Debian package chromium)')
    if not os.access(CHROMEDRIVER, os.X_OK):
        missing.append('chromedriver (Debian package chromium-driver)')
    return missing


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def nec_press(address, command, silence_before_us=200000, repeats=0):
    """A NEC1 press as mode2 lines: silence, the frame, its repeat frames at
    NEC's 108 ms period (a button held), and 200 ms of silence."""
    bits = []
    for byte in (address, address ^ 0xFF, command, command ^ 0xFF):
        bits += [(byte >> i) & 1 for i in range(8)]
    frame = [9000, 4500]
    for bit in bits:
        frame += [560, 1690 if bit else 560]
    frame.append(560)
    lines = ['space %d' % silence_before_us]
    gap = 108000 - sum(frame)
    for durations in [frame] + [[9000, 2250, 560]] * repeats:
        if len(lines) > 1:
            lines.append('space %d' % gap)
            gap = 108000 - sum(durations)
        lines += ['%s %d' % ('pulse' if i % 2 == 0 else 'space', d) for i, d in enumerate(durations)]
    lines.append('space 200000')
    return '\n'.join(lines) + '\n'


FLIPPER_REMOTE = f"""Filetype: IR signals file
Version: 1
#
name: {XSS_NAME}
type: parsed
protocol: NEC
address: 04 00 00 00
command: 11 00 00 00
"""


class Serve:
    """vantrel-cli serve on the simulated adapter, with the page on a port of 127.0.0.1."""

    def __init__(self, folder, remotes, options=(), serve_options=(), port=None, language=None):
        self.folder = folder
        self.port = port or free_port()
        self.url = 'http://127.0.0.1:%d/' % self.port
        self.output = os.path.join(folder, 'led.mode2')
        # The service's language: the locale's, as no Language setting is given.
        environment = {k: v for k, v in os.environ.items() if k not in ('LC_ALL', 'LC_MESSAGES', 'LANG')}
        environment['LANG'] = 'ru_RU.UTF-8' if language == 'ru' else 'C.UTF-8'
        self.err_path = os.path.join(folder, 'serve.err')
        self.started_at = time.monotonic()
        with open(os.path.join(folder, 'serve.out'), 'w') as out, open(self.err_path, 'w') as err:
            self.process = subprocess.Popen(
                [CLI, '--simulate', '--sim-output', self.output, *options, 'serve',
                 '--socket', os.path.join(folder, 'lircd.socket'), '--http', '127.0.0.1:%d' % self.port,
                 *serve_options, *remotes],
                cwd=folder, env=environment, stdout=out, stderr=err, stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + STARTUP_S
        while True:
            try:
                with urllib.request.urlopen(self.url + 'api/service', timeout=1) as answer:
                    json.load(answer)
                return
            except urllib.error.HTTPError:
                return  # it answers, if only that a token is needed
            except (OSError, ValueError):
                if self.process.poll() is not None or time.monotonic() > deadline:
                    self.stop()
                    raise AssertionError('serve did not start: ' + self.errors())
                time.sleep(0.05)

    def errors(self):
        with open(self.err_path) as err:
            return err.read()

    def sent(self):
        if not os.path.exists(self.output):
            return ''
        with open(self.output) as recording:
            return recording.read()

    def stop(self):
        """Ends the service as systemd does (SIGTERM); its exit code."""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode


def make_remotes(folder):
    """tv.ir (two NEC buttons), and a Flipper file whose button's name is markup."""
    for name, parameters in (('KEY_POWER', ['D=4', 'F=8']), ('KEY_MUTE', ['D=4', 'F=9'])):
        subprocess.run([CLI, 'add', 'tv.ir', '--name', name, 'NEC1', *parameters], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL)
    with open(os.path.join(folder, 'odd.ir'), 'w') as flipper:
        flipper.write(FLIPPER_REMOTE)
    return ['tv.ir', 'odd.ir']


def start_browser(language='en', width=1280, height=900):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                     '--hide-scrollbars', '--lang=' + language, '--window-size=%d,%d' % (width, height)):
        options.add_argument(argument)
    options.add_experimental_option('prefs', {'intl.accept_languages': language})
    options.set_capability('unhandledPromptBehavior', 'ignore')
    driver = webdriver.Chrome(service=DriverService(CHROMEDRIVER), options=options)
    driver.set_window_size(width, height)  # --window-size is held to at least 500 pixels wide
    # Every alert() the page might run is counted, before any script of the page runs.
    driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {
        'source': 'window.__alerts = []; window.alert = (m) => { window.__alerts.push(String(m)); };'})
    return driver


def wait(driver, condition, seconds=5.0, message=''):
    return WebDriverWait(driver, seconds, poll_frequency=0.02).until(lambda d: condition(d), message)


def button_names(driver, remote):
    return driver.execute_script(
        'return [...document.querySelectorAll(`article.remote[data-remote="${arguments[0]}"] .button-row`)]'
        '.map((row) => row.dataset.button);', remote)


def row(driver, remote, button):
    for card in driver.find_elements(By.CSS_SELECTOR, 'article.remote'):
        if card.get_attribute('data-remote') == remote:
            for item in card.find_elements(By.CSS_SELECTOR, '.button-row'):
                if item.get_attribute('data-button') == button:
                    return item
    raise AssertionError('no row %s %s' % (remote, button))


def card(driver, remote):
    for item in driver.find_elements(By.CSS_SELECTOR, 'article.remote'):
        if item.get_attribute('data-remote') == remote:
            return item
    raise AssertionError('no remote ' + remote)


def decode(folder, mode2_text):
    path = os.path.join(folder, 'decode.mode2')
    with open(path, 'w') as recording:
        recording.write(mode2_text)
    return subprocess.run([CLI, 'decode', path], capture_output=True, text=True).stdout


def live(driver):
    return wait(driver, lambda d: d.find_element(By.ID, 'connection').get_attribute('data-state') == 'live',
                message='the event stream did not open')


class PageTest(unittest.TestCase):
    browser = None

    @classmethod
    def setUpClass(cls):
        cls.browser = start_browser('en')

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix='vantrel-page-')
        self.folder = self.scratch.name
        self.services = []

    def tearDown(self):
        # However the browser left its connections (an event stream open), the
        # service ends cleanly, and without a sanitizer's report in a sanitized build.
        try:
            for service in self.services:
                self.assertEqual(service.stop(), 0, service.errors())
                self.assertNotRegex(service.errors(), 'Sanitizer|runtime error')
        finally:
            for service in self.services:
                service.stop()
            self.scratch.cleanup()

    def serve(self, remotes, **kwargs):
        service = Serve(self.folder, remotes, **kwargs)
        self.services.append(service)
        return service

    def open(self, service):
        self.browser.get(service.url)
        live(self.browser)
        wait(self.browser, lambda d: d.find_elements(By.CSS_SELECTOR, '.button-row'), message='no buttons listed')
        return self.browser

    def assert_no_alerts(self, driver):
        self.assertEqual(driver.execute_script('return window.__alerts'), [])
        with self.assertRaises(NoAlertPresentException):
            driver.switch_to.alert.text

    def test_lists_the_remotes_and_play_sends_the_button(self):
        service = self.serve(make_remotes(self.folder))
        driver = self.open(service)
        wait(driver, lambda d: button_names(d, 'tv') == ['KEY_POWER', 'KEY_MUTE'],
             message='tv.ir\'s buttons: %s' % button_names(driver, 'tv'))
        self.assertEqual([c.get_attribute('data-remote') for c in driver.find_elements(By.CSS_SELECTOR,
                         'article.remote')], ['tv', 'odd'])
        self.assertIn('NEC1 D=4 F=9', row(driver, 'tv', 'KEY_MUTE').text)

        row(driver, 'tv', 'KEY_MUTE').find_element(By.CSS_SELECTOR, 'button.play').click()
        sent = wait(driver, lambda d: service.sent(), message='the LED sent nothing')
        # Every copy sent decodes as the button (NEC1, or NEC2 for the copies sent whole).
        decoded = decode(self.folder, sent)
        self.assertRegex(decoded, r'^NEC\d? D=4 F=9\n$')
        self.assert_no_alerts(driver)

    def test_a_name_with_markup_shows_as_text_and_runs_nothing(self):
        service = self.serve(make_remotes(self.folder))
        driver = self.open(service)
        wait(driver, lambda d: button_names(d, 'odd') == [XSS_NAME], message='odd.ir\'s button is not listed')
        item = row(driver, 'odd', XSS_NAME)
        self.assertEqual(item.find_element(By.CSS_SELECTOR, '.button-name').text, XSS_NAME)
        # Its plot is an image of the service's own, by a blob address; nothing else is an image.
        item.find_element(By.CSS_SELECTOR, 'button.signal').click()
        wait(driver, lambda d: item.find_elements(By.CSS_SELECTOR, '.plot img'), message='no plot')
        sources = driver.execute_script('return [...document.images].map((i) => i.getAttribute("src"))')
        self.assertTrue(all(src.startswith('blob:') for src in sources), sources)
        self.assertEqual(driver.execute_script('return document.querySelectorAll("[onerror]").length'), 0)
        self.assert_no_alerts(driver)

    def test_a_simulated_press_reaches_the_feed_within_a_second(self):
        remotes = make_remotes(self.folder)
        script = os.path.join(self.folder, 'presses.txt')
        press_at_ms = 6000  # late enough for the browser to have opened the page
        with open(script, 'w') as lines:
            lines.write('%d 0 tv KEY_MUTE\n%d 0 odd %s\n' % (press_at_ms, press_at_ms + 500, XSS_NAME))
        service = self.serve(remotes, options=['--sim-remote', script])
        driver = self.open(service)
        self.assertLess(time.monotonic() - service.started_at, press_at_ms / 1000,
                        'the page opened too late to time the press')
        # A NEC frame lasts 68 ms; the press ends with 30 ms of silence after it.
        due = service.started_at + (press_at_ms + 68 + 30) / 1000
        entries = wait(driver, lambda d: d.find_elements(By.CSS_SELECTOR, '#feed .press'),
                       seconds=due + 1.0 - time.monotonic(), message='no press reached the feed in time')
        self.assertLessEqual(time.monotonic(), due + 1.0)
        self.assertIn('NEC1 D=4 F=9', entries[0].text)
        self.assertEqual(entries[0].find_element(By.CSS_SELECTOR, '.match-button').text, 'KEY_MUTE')
        self.assertEqual(entries[0].find_element(By.CSS_SELECTOR, '.match-remote').text, 'tv')

        # The next press comes first, its matching name as text.
        wait(driver, lambda d: len(d.find_elements(By.CSS_SELECTOR, '#feed .press')) == 2)
        newest = driver.find_elements(By.CSS_SELECTOR, '#feed .press')[0]
        self.assertEqual(newest.find_element(By.CSS_SELECTOR, '.match-button').text, XSS_NAME)
        self.assertIn('NEC1 D=4 F=17', newest.text)
        self.assert_no_alerts(driver)

    def test_learn_shows_the_result_and_the_new_button(self):
        remotes = make_remotes(self.folder)
        press = os.path.join(self.folder, 'press.mode2')
        press_at_s = 6  # the virtual remote presses the button then, after the learn has begun
        with open(press, 'w') as recording:
            recording.write(nec_press(4, 0x21, press_at_s * 1000000))
        service = self.serve(remotes, options=['--sim-input', press])
        driver = self.open(service)
        tv = card(driver, 'tv')
        tv.find_element(By.CSS_SELECTOR, '.learn-name').send_keys('KEY_NEW')
        tv.find_element(By.CSS_SELECTOR, '.learn-start').click()
        wait(driver, lambda d: tv.find_elements(By.CSS_SELECTOR, '.learn-status .press-now'),
             message='no "press the button now"')
        self.assertLess(time.monotonic() - service.started_at, press_at_s, 'the learn began after the press')
        result = wait(driver, lambda d: tv.find_elements(By.CSS_SELECTOR, '.learn-status .learned'), seconds=15,
                      message='no learn result: ' + tv.find_element(By.CSS_SELECTOR, '.learn-status').text)
        self.assertIn('KEY_NEW', result[0].text)
        # One frame alone says not whether the remote sends NEC1's repeat frame or NEC2's copies.
        self.assertRegex(tv.find_element(By.CSS_SELECTOR, '.learn-line').text, r'^NEC\d? D=4 F=33$')
        self.assertTrue(tv.find_element(By.CSS_SELECTOR, '.verdict').text)
        wait(driver, lambda d: tv.find_elements(By.CSS_SELECTOR, '.learn-status .plot img'), message='no plot')
        wait(driver, lambda d: 'KEY_NEW' in button_names(d, 'tv'), message='the new button is not listed')
        self.assertRegex(row(driver, 'tv', 'KEY_NEW').text, r'NEC\d? D=4 F=33')
        with open(os.path.join(self.folder, 'tv.ir'), encoding='cp1251') as remote_file:
            self.assertIn('KEY_NEW=', remote_file.read())

    def test_rename_and_delete_reach_the_file(self):
        remotes = make_remotes(self.folder)
        subprocess.run([CLI, 'add', 'tv.ir', '--name', 'Громкость +', 'NEC1', 'D=4', 'F=2'], cwd=self.folder,
                       check=True, stdout=subprocess.DEVNULL)
        service = self.serve(remotes)
        driver = self.open(service)
        wait(driver, lambda d: 'Громкость +' in button_names(d, 'tv'))
        # A name with a space, a plus and Cyrillic letters goes into the call's path and comes back whole.
        row(driver, 'tv', 'Громкость +').find_element(By.CSS_SELECTOR, 'button.rename').click()
        field = row(driver, 'tv', 'Громкость +').find_element(By.CSS_SELECTOR, '.rename-form input')
        field.clear()
        field.send_keys('Громкость + (2)\n')
        wait(driver, lambda d: button_names(d, 'tv') == ['KEY_POWER', 'KEY_MUTE', 'Громкость + (2)'],
             message='not renamed: %s %s' % (button_names(driver, 'tv'), driver.find_element(By.ID, 'notice').text))

        delete = row(driver, 'tv', 'KEY_MUTE').find_element(By.CSS_SELECTOR, 'button.delete')
        delete.click()  # the first click only asks
        time.sleep(0.3)
        self.assertIn('KEY_MUTE', button_names(driver, 'tv'))
        delete.click()
        wait(driver, lambda d: button_names(d, 'tv') == ['KEY_POWER', 'Громкость + (2)'])
        with open(os.path.join(self.folder, 'tv.ir'), encoding='cp1251') as remote_file:
            text = remote_file.read()
        self.assertNotIn('KEY_MUTE', text)
        self.assertIn('Громкость + (2)=', text)

    def test_the_air_conditioner_form_sends_and_saves_its_settings(self):
        remotes = make_remotes(self.folder)
        subprocess.run([CLI, 'add', 'ac.ir', '--name', 'Cool', '--ac', 'Daikin', 'mode=cool'], cwd=self.folder,
                       check=True, stdout=subprocess.DEVNULL)
        service = self.serve(remotes + ['ac.ir'])
        driver = self.open(service)
        wait(driver, lambda d: d.find_elements(By.CSS_SELECTOR, '#ac-fields select'), message='no form')
        Select(driver.find_element(By.ID, 'ac-protocol')).select_by_value('Daikin')
        Select(driver.find_element(By.CSS_SELECTOR, '#ac-fields [data-field=mode]')).select_by_value('heat')
        temperature = driver.find_element(By.CSS_SELECTOR, '#ac-fields [data-field=temp]')
        temperature.clear()
        temperature.send_keys('22')
        driver.find_element(By.CSS_SELECTOR, '#ac-form button[type=submit]').click()
        sent = wait(driver, lambda d: service.sent(), message='the LED sent nothing')
        self.assertIn('ac: Daikin power=on mode=heat temp=22 ', decode(self.folder, sent))

        Select(driver.find_element(By.ID, 'ac-remote')).select_by_value('ac')
        driver.find_element(By.ID, 'ac-name').send_keys('Heat 22')
        driver.find_element(By.ID, 'ac-save').click()
        wait(driver, lambda d: button_names(d, 'ac') == ['Cool', 'Heat 22'],
             message='not saved: ' + driver.find_element(By.ID, 'notice').text)
        self.assertIn('ac: Daikin power=on mode=heat temp=22 ', row(driver, 'ac', 'Heat 22').text)

    def test_import_a_chosen_file_and_export_it_in_another_format(self):
        service = self.serve(make_remotes(self.folder))
        driver = self.open(service)
        downloads = os.path.join(self.folder, 'downloads')
        os.mkdir(downloads)
        driver.execute_cdp_cmd('Page.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': downloads})
        driver.find_element(By.ID, 'import-file').send_keys(os.path.join(DATA, 'formats', 'nec.conf'))
        self.assertEqual(driver.find_element(By.ID, 'import-name').get_attribute('value'), 'nec')
        driver.find_element(By.CSS_SELECTOR, '#import-form button[type=submit]').click()
        wait(driver, lambda d: button_names(d, 'nec') == ['KEY_POWER', 'KEY_VOLUMEUP', 'KEY_VOLUMEDOWN', 'KEY_MUTE'],
             message='the imported remote is not listed: ' + driver.find_element(By.ID, 'notice').text)
        self.assertIn('NEC1 D=4 F=8', row(driver, 'nec', 'KEY_POWER').text)

        export = card(driver, 'nec').find_element(By.CSS_SELECTOR, 'form.export')
        export.find_element(By.CSS_SELECTOR, 'select').send_keys('flipper')
        export.find_element(By.CSS_SELECTOR, 'button').click()
        saved = wait(driver, lambda d: [f for f in os.listdir(downloads) if not f.endswith('.crdownload')],
                     message='nothing downloaded')
        with open(os.path.join(downloads, saved[0])) as exported:
            text = exported.read()
        self.assertTrue(text.startswith('Filetype: IR signals file'), text[:200])
        self.assertIn('name: KEY_MUTE', text)

    def test_the_token_from_the_address_goes_with_every_call(self):
        token_file = os.path.join(self.folder, 'token')
        with open(token_file, 'w') as secret:
            secret.write('s3cret-of-the-test\n')
        script = os.path.join(self.folder, 'presses.txt')
        with open(script, 'w') as lines:
            lines.write('6000 0 tv KEY_POWER\n')
        service = self.serve(make_remotes(self.folder), options=['--sim-remote', script],
                             serve_options=['--http-token', token_file])
        driver = self.browser
        # Without it the page says how to give it.
        driver.get(service.url)
        wait(driver, lambda d: 'token' in d.find_element(By.ID, 'notice').text, message='no word of the token')
        self.assertEqual(button_names(driver, 'tv'), [])

        driver.get(service.url + '#token=s3cret-of-the-test')
        driver.refresh()  # a new page of the tab: the token is kept for it
        self.assertEqual(driver.execute_script('return location.hash'), '')
        live(driver)
        wait(driver, lambda d: button_names(d, 'tv') == ['KEY_POWER', 'KEY_MUTE'])
        row(driver, 'tv', 'KEY_POWER').find_element(By.CSS_SELECTOR, 'button.play').click()
        wait(driver, lambda d: service.sent(), message='the LED sent nothing')
        wait(driver, lambda d: d.find_elements(By.CSS_SELECTOR, '#feed .press'), seconds=8,
             message='no press through the event stream')

    def test_the_page_follows_a_restarted_service(self):
        service = self.serve(make_remotes(self.folder))
        driver = self.open(service)
        wait(driver, lambda d: button_names(d, 'tv') == ['KEY_POWER', 'KEY_MUTE'])
        service.stop()
        wait(driver, lambda d: d.find_element(By.ID, 'connection').get_attribute('data-state') == 'reconnecting',
             message='the page does not show that it lost the service')
        # The service comes back with a button more; the page lists it without a reload.
        subprocess.run([CLI, 'add', 'tv.ir', '--name', 'KEY_OTHER', 'NEC1', 'D=4', 'F=10'], cwd=self.folder,
                       check=True, stdout=subprocess.DEVNULL)
        self.serve(['tv.ir', 'odd.ir'], port=service.port)
        live(driver)
        wait(driver, lambda d: button_names(d, 'tv') == ['KEY_POWER', 'KEY_MUTE', 'KEY_OTHER'], seconds=5,
             message='the remotes were not read again: %s' % button_names(driver, 'tv'))


class LanguageTest(unittest.TestCase):
    """The page speaks the browser's language when it is English or Russian, else the service's."""

    def test_language(self):
        cases = [  # service, browser, a text of the page in the language expected
            ('ru', 'de', 'Пульты'),
            ('ru', 'en-GB', 'Remotes'),
            ('en', 'ru', 'Пульты'),
            ('en', 'fr', 'Remotes'),
        ]
        with tempfile.TemporaryDirectory(prefix='vantrel-page-') as folder:
            remotes = make_remotes(folder)
            for service_language, browser_language, heading in cases:
                with self.subTest(service=service_language, browser=browser_language):
                    service = Serve(folder, remotes, language=service_language)
                    driver = start_browser(browser_language)
                    try:
                        driver.get(service.url)
                        live(driver)
                        self.assertEqual(driver.find_element(By.ID, 'remotes-title').text, heading)
                        self.assertEqual(driver.find_element(By.TAG_NAME, 'html').get_attribute('lang'),
                                         'ru' if heading == 'Пульты' else 'en')
                    finally:
                        driver.quit()
                        service.stop()


class PhoneTest(unittest.TestCase):
    """At a phone's 390 pixels nothing reaches past the screen's edge, in either language."""

    def test_nothing_is_wider_than_the_phone(self):
        long_name = 'KEY_' + 'VERY_LONG_NAME_' * 3 + 'WITHOUT_SPACES'  # 63 characters, the longest
        with tempfile.TemporaryDirectory(prefix='vantrel-page-') as folder:
            remotes = make_remotes(folder)
            subprocess.run([CLI, 'add', 'tv.ir', '--name', long_name, 'NEC1', 'D=4', 'F=3'], cwd=folder, check=True,
                           stdout=subprocess.DEVNULL)
            service = Serve(folder, remotes)
            try:
                for language in ('en', 'ru'):
                    with self.subTest(language=language):
                        driver = start_browser(language, 390, 800)
                        try:
                            driver.get(service.url)
                            live(driver)
                            wait(driver, lambda d: long_name in button_names(d, 'tv'))
                            # A plot open, which is wider than the phone and scrolls in its own box.
                            row(driver, 'tv', long_name).find_element(By.CSS_SELECTOR, 'button.signal').click()
                            wait(driver, lambda d: d.find_elements(By.CSS_SELECTOR, '.plot img'))
                            width = driver.execute_script('return [document.documentElement.scrollWidth, innerWidth]')
                            self.assertEqual(width[1], 390)
                            self.assertLessEqual(width[0], width[1])
                        finally:
                            driver.quit()
            finally:
                service.stop()


def main():
    global CLI
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument('--cli', required=True)
    parser.add_argument('--screenshots')
    options, rest = parser.parse_known_args()
    CLI = os.path.abspath(options.cli)
    missing = missing_tools()
    if missing:
        print('Skipped, not installed: ' + ', '.join(missing) + '.')
        return SKIPPED
    if options.screenshots:
        import page_screenshots
        return page_screenshots.make(sys.modules[__name__], options.screenshots)
    program = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == '__main__':
    sys.exit(main())
