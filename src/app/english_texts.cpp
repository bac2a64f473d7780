#include "app/english_texts.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "model/settings.h"
#include "text/cp1251.h"

namespace {

// Russian as the program keeps it, English as it is shown. Every Russian text
// in src/app/ needs its row here (a test looks); a text formatted at run time
// has its format string here, conversions and all.
constexpr TextTranslation kRows[] = {
    // main window
    {"Закрыть"_cp1251, "Close"},
    {"Считать с пульта"_cp1251, "Read from remote"},
    {"Считывание..."_cp1251, "Reading..."},
    {"О программе..."_cp1251, "About..."},
    {"Название текущей кнопки:"_cp1251, "Name of this button:"},
    {"Устройство"_cp1251, "Device"},
    {"Производитель"_cp1251, "Manufacturer"},
    {"Модель пульта"_cp1251, "Remote model"},
    {"Код кнопки"_cp1251, "Button code"},
    {"Удалить"_cp1251, "Delete"},
    {"Добавить"_cp1251, "Add"},
    {"Сохранить как..."_cp1251, "Save as..."},
    {"Частота заполнения. Гц"_cp1251, "Carrier frequency, Hz"},
    {"Data Clock, бит/с."_cp1251, "Data clock, bit/s"},
    {"Загрузить файл"_cp1251, "Load file"},
    {"Установки"_cp1251, "Settings"},
    {"Воспроизвести"_cp1251, "Play"},
    {"Префикс"_cp1251, "Prefix"},
    {"Оптимизировать"_cp1251, "Optimise"},
    {"Суффикс"_cp1251, "Suffix"},
    {"Комментарий"_cp1251, "Comment"},
    {"число пакетов"_cp1251, "packet count"},
    {"Код повтора"_cp1251, "Repeat code"},
    {"Считать еще раз"_cp1251, "Read again"},
    {"Все кнопки:"_cp1251, "All buttons:"},
    // file dialogs
    {"Все файлы (*.*)"_cp1251, "All files (*.*)"},
    {"Файлы описания ИК-пультов (*.ir)"_cp1251, "Infrared remote files (*.ir)"},
    {"Пульты других программ"_cp1251, "Other tools' remotes"},
    // settings dialog
    {"Отмена"_cp1251, "Cancel"},
    {"Другой:"_cp1251, "Other:"},
    {"Без заполнения"_cp1251, "No carrier"},
    {"Передача"_cp1251, "Transmit"},
    {"Прием"_cp1251, "Receive"},
    {"Адрес порта"_cp1251, "Port address"},
    {"Откл. прерывания"_cp1251, "Disable interrupts"},
    {"Параметры DSP"_cp1251, "DSP limits"},
    {"Частота заполнения, Гц"_cp1251, "Carrier frequency, Hz"},
    {"мин."_cp1251, "min."},
    {"макс."_cp1251, "max."},
    {"Скорость данных, бод"_cp1251, "Data rate, baud"},
    {"Минимальная пауза, бит"_cp1251, "Shortest pause, bits"},
    {"Оптимизация"_cp1251, "Optimisation"},
    {"в т.ч. Shortcuts"_cp1251, "with Shortcuts"},
    {"Сигнал"_cp1251, "Signal"},
    {"Инв. сигнал"_cp1251, "Inv. signal"},
    {"Адаптивный анализ"_cp1251, "Adaptive analysis"},
    {"Подключение"_cp1251, "Connection"},
    {"Устройство:"_cp1251, "Device:"},
    {"Порт по адресу"_cp1251, "Port at address"},
    {"Драйвер tty"_cp1251, "tty driver"},
    {"Устройство LIRC"_cp1251, "LIRC device"},
    // the choice of a remote from a file that holds several
    {"Выбор пульта"_cp1251, "Choose a remote"},
    {"В файле несколько пультов. Какой загрузить?"_cp1251, "The file holds several remotes. Which one?"},
    // the signal window, and the pieces of its texts, the view's among them
    {"Весь сигнал"_cp1251, "Whole signal"},
    {"Пакет"_cp1251, "Frame"},
    {"Крупнее"_cp1251, "Zoom in"},
    {"Мельче"_cp1251, "Zoom out"},
    {"в допуске приёмника"_cp1251, "within the receiver's tolerance"},
    {"вне допуска приёмника"_cp1251, "outside the receiver's tolerance"},
    {"меток"_cp1251, "marks"},
    {"вместо"_cp1251, "instead of"},
    {"хуже всего"_cp1251, "worst"},
    {"метка"_cp1251, "mark"},
    {"пауза"_cp1251, "space"},
    {"бит 1"_cp1251, "bit 1"},
    {"бит 0"_cp1251, "bit 0"},
    {"захват"_cp1251, "capture"},
    {"отсчётов"_cp1251, "samples"},
    {"пакетов"_cp1251, "frames"},
    {"захвата за этой кнопкой нет"_cp1251, "no capture behind this button"},
    {"Гц"_cp1251, "Hz"},
    {"бит/с"_cp1251, "bit/s"},
    {"Кнопка не выбрана"_cp1251, "No button selected"},
    {"Самопроверка кода"_cp1251, "Code self-check"},
    {"Код против захвата"_cp1251, "Code against the capture"},
    {"Светодиод против захвата"_cp1251, "LED against the capture"},
    {"Светодиод против кода"_cp1251, "LED against the code"},
    {"Приёмник"_cp1251, "Receiver"},
    {"Огибающая"_cp1251, "Envelope"},
    {"Биты"_cp1251, "Bits"},
    {"Код"_cp1251, "Code"},
    {"Светодиод"_cp1251, "LED"},
    {"ключ"_cp1251, "key"},
    {"повтор"_cp1251, "repeat"},
    {"мс"_cp1251, "ms"},
    {"мкс"_cp1251, "µs"_cp1251},
    {"с"_cp1251, "s"},
    {"Показать нечего: нет ни захвата, ни кода"_cp1251, "Nothing to show: no capture and no code"},
    {"колесо, + и -: масштаб; тянуть, стрелки: сдвиг; Home: весь сигнал"_cp1251,
     "wheel, + and -: zoom; drag, arrows: move; Home: whole signal"},
    // protocols: the main window's line, the virtual remote's, the dialog that makes a button
    {"Протокол: %s"_cp1251, "Protocol: %s"},
    {"Из протокола..."_cp1251, "From protocol..."},
    {"Кнопка из протокола"_cp1251, "Button from a protocol"},
    {"Протокол:"_cp1251, "Protocol:"},
    {"Название:"_cp1251, "Name:"},
    {"%s   * можно не указывать"_cp1251, "%s   * may be left out"},
    {"%s: нужно целое число"_cp1251, "%s: a whole number is needed"},
    {"Введите название кнопки"_cp1251, "Type the button's name"},
    {"В названии не может быть \"=\""_cp1251, "A name cannot hold \"=\""},
    // About box
    {"О программе"_cp1251, "About"},
    {"Vantrel версия %s"_cp1251, "Vantrel version %s"},
    // the simulator's virtual remote
    {"Виртуальный пульт"_cp1251, "Virtual remote"},
    {"Пульт держит кнопку:"_cp1251, "The remote holds down:"},
    {"Светодиод передал последним"_cp1251, "Last sent by the LED"},
    {"Обновить"_cp1251, "Refresh"},
    {"Ничего не нажато"_cp1251, "Nothing pressed"},
    {"Файл: %s"_cp1251, "File: %s"},
    {"Светодиод ещё не светил"_cp1251, "The LED has not lit yet"},
    {"Меток: %u"_cp1251, "Marks: %u"},
    {"Длина: %llu мкс, %.1f кГц"_cp1251, "Length: %llu µs, %.1f kHz"_cp1251},
};

// The locale names a Russian one.
bool is_russian_locale(const char* name) { return std::strncmp(name, "ru", 2) == 0; }

}  // namespace

const TextTable kEnglishTexts = {kRows, static_cast<int>(sizeof kRows / sizeof kRows[0])};

DisplayLanguage interface_language(const char* setting, const char* lc_all, const char* lc_messages,
                                   const char* lang) {
  if (setting != nullptr && strcasecmp(setting, "ru") == 0) return DisplayLanguage::Russian;
  if (setting != nullptr && strcasecmp(setting, "en") == 0) return DisplayLanguage::English;
  for (const char* locale : {lc_all, lc_messages, lang})
    if (locale != nullptr && locale[0] != '\0')
      return is_russian_locale(locale) ? DisplayLanguage::Russian : DisplayLanguage::English;
  return DisplayLanguage::English;
}

void show_interface_in_chosen_language() {
  set_display_language(interface_language(settings.Language, std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                          std::getenv("LANG")),
                       kEnglishTexts);
}
