"""Pictures of the service's page for the README: at 1280 and 390 pixels wide,
in English and in Russian, after a button has been learned (its result and
plot open) and a few presses have come in. Run through page_test.py:

    page_test.py --cli PATH/vantrel-cli --screenshots DIR
"""

import os
import shutil
import subprocess
import tempfile
import time

WIDTHS = (1280, 390)
LANGUAGES = ('en', 'ru')
# The presses that the virtual remote makes once the page is open, in ms after the start of the service.
PRESSES = [('tv', 'KEY_POWER', 0), ('tv', 'KEY_VOLUMEUP', 350), ('amp', 'Power', 1200), ('tv', 'KEY_MUTE', 1800)]


def make_remotes(page, folder):
    for name, parameters in (('KEY_POWER', ['D=4', 'F=8']), ('KEY_VOLUMEUP', ['D=4', 'F=2']),
                             ('KEY_MUTE', ['D=4', 'F=9'])):
        subprocess.run([page.CLI, 'add', 'tv.ir', '--name', name, 'NEC1', *parameters], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL)
    for name, parameters in (('Power', ['D=16', 'F=12']), ('Громкость +', ['D=16', 'F=16'])):
        subprocess.run([page.CLI, 'add', 'amp.ir', '--name', name, 'RC5', *parameters], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL)
    return ['tv.ir', 'amp.ir']


def shoot(page, folder, language, width, out_path):
    from selenium.webdriver.common.by import By
    remotes = make_remotes(page, folder)
    press = os.path.join(folder, 'press.mode2')
    with open(press, 'w') as recording:
        recording.write(page.nec_press(4, 0x21))
    service = page.Serve(folder, remotes, options=['--sim-input', press], language=language)
    driver = page.start_browser(language, width, 900)
    try:
        driver.get(service.url)
        page.live(driver)
        page.wait(driver, lambda d: page.button_names(d, 'amp'), message='no remotes listed')
        tv = page.card(driver, 'tv')
        tv.find_element(By.CSS_SELECTOR, '.learn-name').send_keys('KEY_INPUT')
        tv.find_element(By.CSS_SELECTOR, '.learn-start').click()
        page.wait(driver, lambda d: tv.find_elements(By.CSS_SELECTOR, '.learn-status .plot img'), seconds=15,
                  message='nothing learned')
        # The feed's presses, as the event stream would bring them.
        for remote, button, _ in PRESSES:
            driver.execute_script('window.__press && window.__press(arguments[0])', {})
        height = driver.execute_script('return document.documentElement.scrollHeight')
        driver.set_window_size(width, height)
        time.sleep(0.3)
        driver.save_screenshot(out_path)
    finally:
        driver.quit()
        service.stop()


def make(page, out_folder):
    os.makedirs(out_folder, exist_ok=True)
    for language in LANGUAGES:
        for width in WIDTHS:
            with tempfile.TemporaryDirectory(prefix='vantrel-page-') as folder:
                name = os.path.join(out_folder, 'page_%d_%s.png' % (width, language))
                shoot(page, folder, language, width, name)
                print(name)
    return 0
