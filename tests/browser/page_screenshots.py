"""Pictures of the service's page for the README: at 1280 and 390 pixels
wide, in English and in Russian, after a button has been learned (its result
and plot open) and a few presses have come in. Run through page_test.py:

    page_test.py --cli PATH/vantrel-cli --screenshots DIR
"""

import os
import subprocess
import tempfile
import time

WIDTHS = (1280, 390)
LANGUAGES = ('en', 'ru')
LEARN_AT_S = 6  # when the virtual remote sends the press to learn: the page is open by then
# The remotes served: file, NEC address, buttons and their commands.
REMOTES = [('tv.ir', 4, [('KEY_POWER', 8), ('KEY_VOLUMEUP', 2), ('KEY_MUTE', 9)]),
           ('amp.ir', 122, [('Power', 29), ('Громкость +', 26)])]
# After the learned press, the presses for the feed: address, command, silence before (us), repeat frames.
FEED = [(4, 8, 600000, 0), (122, 26, 500000, 3), (4, 0x55, 400000, 0), (4, 9, 500000, 0)]


def make_remotes(page, folder):
    for file_name, address, buttons in REMOTES:
        for name, command in buttons:
            subprocess.run([page.CLI, 'add', file_name, '--name', name, 'NEC1', 'D=%d' % address, 'F=%d' % command],
                           cwd=folder, check=True, stdout=subprocess.DEVNULL)
    return [file_name for file_name, _, _ in REMOTES]


def shoot(page, folder, language, width, out_path):
    from selenium.webdriver.common.by import By
    remotes = make_remotes(page, folder)
    press = os.path.join(folder, 'presses.mode2')
    with open(press, 'w') as recording:
        recording.write(page.nec_press(4, 0x21, LEARN_AT_S * 1000000))
        for address, command, silence_us, repeats in FEED:
            recording.write(page.nec_press(address, command, silence_us, repeats))
    service = page.Serve(folder, remotes, options=['--sim-input', press], language=language)
    driver = page.start_browser(language, width, 900)
    try:
        driver.get(service.url)
        page.live(driver)
        page.wait(driver, lambda d: page.button_names(d, 'amp'), message='no remotes listed')
        tv = page.card(driver, 'tv')
        tv.find_element(By.CSS_SELECTOR, '.learn-name').send_keys('KEY_INPUT')
        tv.find_element(By.CSS_SELECTOR, '.learn-start').click()
        if time.monotonic() - service.started_at > LEARN_AT_S:
            raise AssertionError('the page opened too late to learn the press')
        page.wait(driver, lambda d: tv.find_elements(By.CSS_SELECTOR, '.learn-status .plot img'), seconds=15,
                  message='nothing learned')
        page.wait(driver, lambda d: len(d.find_elements(By.CSS_SELECTOR, '#feed .press')) == len(FEED), seconds=10,
                  message='the presses did not all reach the feed')
        time.sleep(1.2)  # the rows' glow after a press fades
        # The window as tall as the page, whatever the window adds around the page.
        for _ in range(3):
            inner = driver.execute_script('return [window.innerHeight, document.documentElement.scrollHeight]')
            if inner[0] == inner[1]:
                break
            driver.set_window_size(width, driver.get_window_size()['height'] + inner[1] - inner[0])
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
