#include "app/english_texts.h"

#include <array>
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
    {"Число пакетов"_cp1251, "Packet count"},
    {"Код повтора"_cp1251, "Repeat code"},
    {"Считать еще раз"_cp1251, "Read again"},
    {"Все кнопки:"_cp1251, "All buttons:"},
    // messages and the save question
    {"Файл \"%s\" не сохранён (подробности в журнале)"_cp1251, "File \"%s\" not saved (details in the log)"},
    {"Файл \"%s\" не загружен (подробности в журнале)"_cp1251, "File \"%s\" not loaded (details in the log)"},
    {"Пульт изменён. Сохранить изменения?"_cp1251, "The remote has changed. Save the changes?"},
    {"Сохранить..."_cp1251, "Save..."},
    {"Не сохранять"_cp1251, "Don't save"},
    {"Кнопка не выбрана: переданы только префикс и суффикс"_cp1251, "No button selected: only the prefix and suffix were sent"},
    // the question after a button was learned at other clocks than the remote's
    {"Кнопка считана при Filler=%s, DataClock=%s, а кнопки пульта — при Filler=%s, DataClock=%s. Оставить частоты пульта (код кнопки пересчитывается под них) или взять частоты кнопки (другие кнопки пульта могут перестать работать)?"_cp1251,
     "The button was learned at Filler=%s, DataClock=%s, the remote's buttons at Filler=%s, DataClock=%s. Keep the remote's clocks (the button's code is rewritten for them) or take the button's (the remote's other buttons may stop working)?"},
    {"Кнопка считана при Filler=%s, DataClock=%s, а кнопки пульта — при Filler=%s, DataClock=%s. Под частоты пульта её код не пересчитывается. Взять частоты кнопки (другие кнопки пульта могут перестать работать)?"_cp1251,
     "The button was learned at Filler=%s, DataClock=%s, the remote's buttons at Filler=%s, DataClock=%s. Its code cannot be rewritten for the remote's clocks. Take the button's clocks (the remote's other buttons may stop working)?"},
    {"Частоты пульта"_cp1251, "Remote's clocks"},
    {"Частоты кнопки"_cp1251, "Button's clocks"},
    // tooltips
    {"Закрыть программу (о несохранённом пульте она спросит)"_cp1251, "Quit the program (it asks about an unsaved remote)"},
    {"Записать кнопку пульта, нажатую перед приёмником"_cp1251, "Record the remote's button held before the receiver"},
    {"Версия, лицензия и сайт программы"_cp1251, "Version, licence and home of the program"},
    {"Удалить выбранную кнопку"_cp1251, "Delete the selected button"},
    {"Добавить кнопку с пустым кодом"_cp1251, "Add a button with an empty code"},
    {"Дать выбранной кнопке это название"_cp1251, "Give the selected button this name"},
    {"Записать этот код в выбранную кнопку"_cp1251, "Store this code in the selected button"},
    {"Сохранить пульт в файл"_cp1251, "Save the remote to a file"},
    {"Открыть файл пульта или другой программы"_cp1251, "Open a remote file, or another tool's file"},
    {"Порт, приёмник, анализ и оптимизация"_cp1251, "Port, receiver, analysis and optimisation"},
    {"Передать выбранную кнопку светодиодом"_cp1251, "Send the selected button with the LED"},
    {"Записать все коды кратко"_cp1251, "Rewrite every code in its shortest form"},
    {"Ничего не делает"_cp1251, "Does nothing"},
    {"Показать сигнал последнего захвата и код кнопки"_cp1251, "Show the last capture's signal and the button's code"},
    {"Сделать кнопку из протокола и его параметров"_cp1251, "Make a button from a protocol and its parameters"},
    {"Сохранить установки"_cp1251, "Save the settings"},
    {"Закрыть, ничего не меняя"_cp1251, "Close without changing anything"},
    {"Закрыть окно"_cp1251, "Close the window"},
    {"Показать, что светодиод передал последним"_cp1251, "Show what the LED sent last"},
    {"Добавить кнопку в пульт"_cp1251, "Add the button to the remote"},
    {"Закрыть, ничего не добавляя"_cp1251, "Close without adding anything"},
    {"Загрузить выбранный пульт"_cp1251, "Load the selected remote"},
    {"Не загружать ничего"_cp1251, "Load nothing"},
    {"Показать весь сигнал (Home)"_cp1251, "Show the whole signal (Home)"},
    {"Показать пакет кнопки"_cp1251, "Show the button's frame"},
    {"Увеличить (+ или колесо)"_cp1251, "Zoom in (+ or the wheel)"},
    {"Уменьшить (- или колесо)"_cp1251, "Zoom out (- or the wheel)"},
    {"Закрыть окно сигнала"_cp1251, "Close the signal window"},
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
    {"Окно"_cp1251, "Window"},
    {"Называть протокол кнопки"_cp1251, "Name the button's protocol"},
    {"Язык:"_cp1251, "Language:"},
    {"По системе"_cp1251, "As the system"},
    {"Русский"_cp1251, "Russian"},
    {"например, /dev/ttyS0 или /dev/ttyUSB0"_cp1251, "for example /dev/ttyS0 or /dev/ttyUSB0"},
    {"например, /dev/lirc0"_cp1251, "for example /dev/lirc0"},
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
    {"%s: %s %s, с %.3f мс"_cp1251, "%s: %s %s, from %.3f ms"},  // the run under the pointer
    {"мкс"_cp1251, "µs"_cp1251},
    {"с"_cp1251, "s"},
    {"Показать нечего: нет ни захвата, ни кода"_cp1251, "Nothing to show: no capture and no code"},
    {"колесо, + и -: масштаб; тянуть, стрелки: сдвиг; Home: весь сигнал"_cp1251,
     "wheel, + and -: zoom; drag, arrows: move; Home: whole signal"},
    // protocols: the main window's line, the virtual remote's, the dialog that makes a button
    {"Протокол: %s"_cp1251, "Protocol: %s"},
    {"Протокол кнопки: %s"_cp1251, "Button's protocol: %s"},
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
    {"Лицензия: Expat (MIT)"_cp1251, "Licence: Expat (MIT)"},
    {"© 2026 разработчики Vantrel"_cp1251, "© 2026 the Vantrel developers"_cp1251},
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

// The protocol engine's and the protocol button's messages, which come in
// English, in the Russian form the protocol dialog shows them in; a
// conversion stands for the same piece in both. A message of a specific form
// comes before a general one that would match it too.
constexpr TextTranslation kEngineMessages[] = {
    {"%s: нужно %s знаков при DataClock %s, а код вмещает 1023"_cp1251,
     "%s needs %s characters at DataClock %s, more than the 1023 a code holds"},
    {"%s: нужен параметр %s (%s)"_cp1251, "%s needs %s (%s)"},
    {"%s: %s=%s вне диапазона %s"_cp1251, "%s: %s=%s is out of range %s"},
    {"У %s нет параметра %s (есть %s)"_cp1251, "%s has no parameter %s (it has %s)"},
    {"%s: %s задан дважды"_cp1251, "%s: %s is given twice"},
    {"%s: слишком много параметров"_cp1251, "%s: too many parameters"},
    {"%s: значение %s по умолчанию не вычисляется"_cp1251, "%s: the default of %s cannot be computed"},
    {"Неизвестный протокол \"%s\""_cp1251, "unknown protocol \"%s\""},
    {"%s не годится: %s"_cp1251, "%s cannot be used: %s"},
    {"В пульте уже 256 кнопок, больше в нём не бывает"_cp1251,
     "the remote holds 256 buttons already, the most a remote can have"},
    {"%s: ни при каком DataClock длительности не укладываются в 1023 знака кода"_cp1251,
     "%s: no DataClock lays its durations out within the 1023 characters of a code"},
    {"DataClock пульта %s не подходит для %s, нужно %s: все кнопки пульта играются при одном DataClock"_cp1251,
     "the remote's DataClock %s does not fit %s, which needs %s: a remote plays all its buttons at one DataClock"},
    {"%s при DataClock %s читался бы как %s"_cp1251, "%s laid out at DataClock %s would read as %s"},
};

// Both tables in one, for the window system; and the engine's rows turned
// round, to find the Russian form of an English message.
template <std::size_t A, std::size_t B>
constexpr std::array<TextTranslation, A + B> joined(const TextTranslation (&a)[A], const TextTranslation (&b)[B]) {
  std::array<TextTranslation, A + B> rows{};
  for (std::size_t i = 0; i < A; ++i) rows[i] = a[i];
  for (std::size_t i = 0; i < B; ++i) rows[A + i] = b[i];
  return rows;
}

template <std::size_t N>
constexpr std::array<TextTranslation, N> turned_round(const TextTranslation (&rows)[N]) {
  std::array<TextTranslation, N> turned{};
  for (std::size_t i = 0; i < N; ++i) turned[i] = {rows[i].english, rows[i].russian};
  return turned;
}

constexpr auto kAllRows = joined(kRows, kEngineMessages);
constexpr auto kEngineMessagesByEnglish = turned_round(kEngineMessages);

// The locale names a Russian one.
bool is_russian_locale(const char* name) { return std::strncmp(name, "ru", 2) == 0; }

}  // namespace

const TextTable kEnglishTexts = {kAllRows.data(), static_cast<int>(kAllRows.size())};

std::string engine_message_in_russian(std::string_view english) {
  std::string russian(english);
  find_translation(TextTable{kEngineMessagesByEnglish.data(), static_cast<int>(kEngineMessagesByEnglish.size())},
                   english, &russian);
  return russian;
}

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
