#include "app/dialog_templates.h"

#include <array>
#include <iterator>

#include "app/main_window_controls.h"
#include "text/cp1251.h"

namespace {

using K = ControlKind;
constexpr int kNone = kNoControlId;
constexpr std::uint32_t kMultiLine = kStyleVScroll;

constexpr ControlTemplate kMainWindowControls[] = {
    {K::Button, control::kClose, "Закрыть"_cp1251, 346, 125, 74, 14, kStyleNone, "Закрыть программу (о несохранённом пульте она спросит)"_cp1251},
    {K::Button, control::kRead, "Считать с пульта"_cp1251, 4, 91, 63, 14, kStyleNone, "Записать кнопку пульта, нажатую перед приёмником"_cp1251},
    {K::Button, control::kAbout, "О программе..."_cp1251, 346, 97, 74, 14, kStyleNone, "Версия, лицензия и сайт программы"_cp1251},
    {K::ListBox, control::kButtonList, "", 4, 139, 109, 142, kStyleNotify | kStyleVScroll},
    {K::Label, kNone, "Название текущей кнопки:"_cp1251, 4, 107, 93, 8, kStyleNone},
    {K::Label, kNone, "Устройство"_cp1251, 4, 1, 41, 8, kStyleNone},
    {K::Label, kNone, "Производитель"_cp1251, 4, 22, 54, 8, kStyleNone},
    {K::Label, kNone, "Модель пульта"_cp1251, 4, 43, 52, 8, kStyleNone},
    {K::Edit, control::kDeviceClass, "", 4, 9, 121, 12, kStyleNone},
    {K::Edit, control::kManufacturer, "", 4, 30, 121, 12, kStyleNone},
    {K::Edit, control::kModel, "", 4, 51, 121, 14, kStyleNone},
    {K::MultiLineEdit, control::kButtonCode, "", 118, 221, 288, 20, kMultiLine},
    {K::Label, kNone, "Код кнопки"_cp1251, 118, 213, 40, 8, kStyleNone},
    {K::Button, control::kDelete, "Удалить"_cp1251, 118, 172, 72, 14, kStyleNone, "Удалить выбранную кнопку"_cp1251},
    {K::Button, control::kAdd, "Добавить"_cp1251, 118, 156, 72, 14, kStyleNone, "Добавить кнопку с пустым кодом"_cp1251},
    {K::Button, control::kRename, ">>", 115, 115, 15, 14, kStyleNone, "Дать выбранной кнопке это название"_cp1251},
    {K::Button, control::kSetCode, ">>", 407, 222, 13, 20, kStyleNone, "Записать этот код в выбранную кнопку"_cp1251},
    {K::Button, control::kSaveAs, "Сохранить как..."_cp1251, 346, 153, 74, 14, kStyleNone, "Сохранить пульт в файл"_cp1251},
    {K::Label, kNone, "Частота заполнения. Гц"_cp1251, 198, 105, 83, 8, kStyleNone},
    {K::Label, kNone, "Data Clock, бит/с."_cp1251, 199, 126, 61, 8, kStyleNone},
    {K::Edit, control::kFiller, "", 200, 113, 40, 13, kStyleNone},
    {K::Edit, control::kDataClock, "", 201, 134, 40, 12, kStyleNone},
    {K::Button, control::kLoad, "Загрузить файл"_cp1251, 346, 139, 74, 14, kStyleNone, "Открыть файл пульта или другой программы"_cp1251},
    {K::MultiLineEdit, control::kLog, "", 135, 1, 285, 95, kMultiLine | kStyleFollowEnd},
    {K::Button, control::kSettings, "Установки"_cp1251, 346, 111, 74, 14, kStyleNone, "Порт, приёмник, анализ и оптимизация"_cp1251},
    {K::Button, control::kPlay, "Воспроизвести"_cp1251, 71, 91, 58, 14, kStyleNone, "Передать выбранную кнопку светодиодом"_cp1251},
    {K::MultiLineEdit, control::kPrefix, "", 195, 169, 225, 20, kMultiLine},
    {K::Label, kNone, "Префикс"_cp1251, 196, 160, 35, 8, kStyleNone},
    {K::Button, control::kOptimize, "Оптимизировать"_cp1251, 117, 196, 72, 14, kStyleNone, "Записать все коды кратко"_cp1251},
    {K::MultiLineEdit, control::kSuffix, "", 195, 199, 225, 20, kMultiLine},
    {K::Label, kNone, "Суффикс"_cp1251, 196, 190, 32, 8, kStyleNone},
    {K::Edit, control::kComment, "", 4, 73, 121, 14, kStyleNone},
    {K::Label, kNone, "Комментарий"_cp1251, 4, 65, 48, 8, kStyleNone},
    {K::Label, kNone, "Число пакетов"_cp1251, 266, 136, 50, 8, kStyleNone},
    {K::Edit, control::kPacketCount, "", 270, 147, 40, 12, kStyleNone},
    {K::MultiLineEdit, control::kRepeatCode, "", 118, 261, 302, 20, kMultiLine},
    {K::Label, kNone, "Код повтора"_cp1251, 118, 252, 43, 8, kStyleNone},
    {K::Button, control::kReadAgain, "Считать еще раз"_cp1251, 118, 140, 72, 14, kStyleNone, "Ничего не делает"_cp1251},
    {K::ComboBox, control::kButtonName, "", 4, 116, 111, 134, kStyleSorted},
    {K::Label, kNone, "Все кнопки:"_cp1251, 4, 131, 42, 8, kStyleNone},
    {K::Button, control::kSignal, "Сигнал"_cp1251, 266, 114, 50, 14, kStyleNone, "Показать сигнал последнего захвата и код кнопки"_cp1251},
    {K::Button, control::kAddFromProtocol, "Из протокола..."_cp1251, 133, 99, 62, 14, kStyleNone, "Сделать кнопку из протокола и его параметров"_cp1251},
    {K::Label, control::kProtocol, "", 118, 242, 302, 8, kStyleNone},
};

namespace sc = settings_control;

constexpr ControlTemplate kSettingsControls[] = {
    {K::DefaultButton, sc::kOk, "OK", 224, 4, 50, 14, kStyleNone, "Сохранить установки"_cp1251},
    {K::Button, sc::kCancel, "Отмена"_cp1251, 224, 22, 50, 14, kStyleNone, "Закрыть, ничего не меняя"_cp1251},
    {K::Edit, sc::kAddress, "", 137, 24, 40, 12, kStyleNone},
    {K::RadioButton, sc::kCom1, "COM1", 99, 14, 36, 10, kStyleGroupStart},
    {K::RadioButton, sc::kCom2, "COM2", 99, 25, 36, 10, kStyleNone},
    {K::RadioButton, sc::kOtherAddress, "Другой:"_cp1251, 137, 14, 40, 10, kStyleNone},
    {K::CheckBox, sc::kNoFill, "Без заполнения"_cp1251, 7, 31, 78, 8, kStyleWrap},
    {K::DropDownList, sc::kTd, "", 32, 72, 48, 48, kStyleNone},
    {K::GroupBox, kNone, "Передача"_cp1251, 4, 56, 87, 87, kStyleNone},
    {K::GroupBox, kNone, "Прием"_cp1251, 4, 4, 87, 50, kStyleNone},
    {K::DropDownList, sc::kRts, "", 32, 108, 48, 49, kStyleNone},
    {K::Label, kNone, "TxD", 16, 74, 14, 8, kStyleNone},
    {K::Label, kNone, "DTR", 14, 92, 16, 8, kStyleNone},
    {K::Label, kNone, "RTS", 14, 110, 16, 8, kStyleNone},
    {K::GroupBox, kNone, "Адрес порта"_cp1251, 95, 4, 88, 37, kStyleNone},
    {K::DropDownList, sc::kDtr, "", 32, 90, 48, 49, kStyleNone},
    {K::DropDownList, sc::kRx, "", 24, 15, 47, 57, kStyleNone},
    {K::CheckBox, sc::kDisableInterrupts, "Откл. прерывания"_cp1251, 7, 41, 78, 10, kStyleNone},
    {K::GroupBox, kNone, "Параметры DSP"_cp1251, 95, 42, 95, 101, kStyleNone},
    {K::Label, kNone, "Частота заполнения, Гц"_cp1251, 100, 49, 83, 8, kStyleNone},
    {K::Label, kNone, "мин."_cp1251, 101, 56, 16, 8, kStyleNone},
    {K::Label, kNone, "макс."_cp1251, 143, 56, 20, 8, kStyleNone},
    {K::Edit, sc::kFillerFreqMin, "", 100, 64, 40, 12, kStyleNone},
    {K::Edit, sc::kFillerFreqMax, "", 142, 64, 40, 12, kStyleNone},
    {K::Label, kNone, "Data Clock, бит/с."_cp1251, 101, 79, 76, 8, kStyleNone},
    {K::Label, kNone, "мин."_cp1251, 102, 86, 16, 8, kStyleNone},
    {K::Label, kNone, "макс."_cp1251, 144, 86, 20, 8, kStyleNone},
    {K::Edit, sc::kBaudMin, "", 101, 94, 40, 12, kStyleNone},
    {K::Edit, sc::kBaudMax, "", 143, 94, 40, 12, kStyleNone},
    {K::Edit, sc::kPauseMin, "", 101, 117, 40, 12, kStyleNone},
    {K::Label, kNone, "Минимальная пауза, бит"_cp1251, 101, 108, 85, 8, kStyleNone},
    {K::CheckBox, sc::kAdaptive, "Адаптивный анализ"_cp1251, 101, 131, 85, 10, kStyleNone},
    {K::GroupBox, kNone, "Оптимизация"_cp1251, 193, 42, 81, 101, kStyleNone},
    {K::CheckBox, sc::kRc5, "RC5", 198, 53, 30, 10, kStyleNone},
    {K::CheckBox, sc::kShortcut, "Shortcuts", 198, 75, 46, 10, kStyleNone},
    {K::CheckBox, sc::kRle, "RLE", 198, 84, 30, 10, kStyleNone},
    {K::CheckBox, sc::kPrefixSuffix, "Prefix/Suffix", 198, 104, 54, 10, kStyleNone},
    {K::CheckBox, sc::kRleShortcut, "в т.ч. Shortcuts"_cp1251, 207, 94, 65, 10, kStyleNone},
    {K::CheckBox, sc::kFinalZeroes, "Final Zeroes", 198, 113, 55, 10, kStyleNone},
    {K::GroupBox, kNone, "Подключение"_cp1251, 4, 145, 270, 26, kStyleNone},
    {K::DropDownList, sc::kConnection, "", 10, 155, 82, 48, kStyleNone},
    {K::Label, kNone, "Устройство:"_cp1251, 99, 157, 42, 8, kStyleNone},
    {K::Edit, sc::kDevicePath, "", 142, 155, 126, 12, kStyleNone},
    {K::GroupBox, kNone, "Окно"_cp1251, 4, 173, 270, 26, kStyleNone},
    {K::CheckBox, sc::kProtocols, "Называть протокол кнопки"_cp1251, 10, 184, 112, 10, kStyleNone},
    {K::Label, kNone, "Язык:"_cp1251, 126, 185, 34, 8, kStyleNone},
    {K::DropDownList, sc::kLanguage, "", 162, 183, 106, 48, kStyleNone},
};

constexpr ControlTemplate kAboutControls[] = {
    {K::Icon, kNone, "107", 14, 9, 20, 20, kStyleNone},
    {K::Label, kNone, "Vantrel версия 0.4.4"_cp1251, 49, 7, 114, 8, kStyleNone},
    {K::Label, kNone, "Лицензия: Expat (MIT)"_cp1251, 49, 18, 114, 8, kStyleNone},
    {K::Label, kNone, "© 2026 разработчики Vantrel"_cp1251, 49, 28, 114, 8, kStyleNone},
    {K::Label, kNone, "https://vantrel.example.invalid", 49, 38, 114, 8, kStyleNone},
    {K::DefaultButton, 1, "OK", 5, 54, 159, 14, kStyleNone, "Закрыть окно"_cp1251},
};

namespace rc = remote_control;

constexpr ControlTemplate kVirtualRemoteControls[] = {
    {K::Label, kNone, "Пульт держит кнопку:"_cp1251, 4, 4, 140, 8, kStyleNone},
    {K::ListBox, rc::kButtons, "", 4, 14, 140, 82, kStyleNotify | kStyleVScroll | kStyleProgramTexts},
    {K::GroupBox, kNone, "Светодиод передал последним"_cp1251, 4, 100, 140, 50, kStyleNone},
    {K::Label, rc::kLedMarks, "", 10, 112, 128, 8, kStyleNone},
    {K::Label, rc::kLedLength, "", 10, 124, 128, 8, kStyleNone},
    {K::Label, rc::kLedProtocol, "", 10, 136, 128, 8, kStyleNone},
    {K::Button, rc::kRefresh, "Обновить"_cp1251, 84, 154, 60, 14, kStyleNone, "Показать, что светодиод передал последним"_cp1251},
};

namespace pc = protocol_control;

// The parameters' slots, two to a row (each a name and a field), as many as a
// protocol of the table may have; the fields the picked row does not use stay
// empty and disabled.
constexpr int kSlotRows = (pc::kParameterSlots + 1) / 2;
constexpr int kSlotsTop = 56;  // below the ranges, four lines for a row of 16 parameters
constexpr int kSlotPitch = 16;
constexpr int kBelowSlots = kSlotsTop + kSlotRows * kSlotPitch;  // the name's row

constexpr ControlTemplate kProtocolButtonHead[] = {
    {K::Label, kNone, "Протокол:"_cp1251, 7, 8, 40, 8, kStyleNone},
    {K::DropDownList, pc::kProtocol, "", 49, 6, 90, 160, kStyleNone},
    {K::Label, pc::kHint, "", 7, 21, 188, 32, kStyleWrap},
};

constexpr ControlTemplate kProtocolButtonTail[] = {
    {K::Label, kNone, "Название:"_cp1251, 7, kBelowSlots + 2, 40, 8, kStyleNone},
    {K::Edit, pc::kName, "", 49, kBelowSlots, 146, 12, kStyleNone},
    {K::Label, pc::kMessage, "", 7, kBelowSlots + 16, 188, 32, kStyleWrap},
    {K::DefaultButton, pc::kOk, "OK", 89, kBelowSlots + 52, 50, 14, kStyleNone, "Добавить кнопку в пульт"_cp1251},
    {K::Button, pc::kCancel, "Отмена"_cp1251, 145, kBelowSlots + 52, 50, 14, kStyleNone, "Закрыть, ничего не добавляя"_cp1251},
};

constexpr int kProtocolButtonControlCount =
    static_cast<int>(std::size(kProtocolButtonHead) + std::size(kProtocolButtonTail)) + 2 * pc::kParameterSlots;

constexpr std::array<ControlTemplate, kProtocolButtonControlCount> protocol_button_controls() {
  std::array<ControlTemplate, kProtocolButtonControlCount> controls{};
  std::size_t next = 0;
  for (const ControlTemplate& control : kProtocolButtonHead) controls[next++] = control;
  for (int slot = 0; slot < pc::kParameterSlots; ++slot) {
    const int x = slot % 2 == 0 ? 7 : 103;
    const int y = kSlotsTop + slot / 2 * kSlotPitch;
    controls[next++] = {K::Label, pc::kFirstParameterName + slot, "", x, y + 2, 26, 8, kStyleNone};
    controls[next++] = {K::Edit, pc::kFirstParameterValue + slot, "", x + 28, y, 60, 12, kStyleNone};
  }
  for (const ControlTemplate& control : kProtocolButtonTail) controls[next++] = control;
  return controls;
}

constexpr std::array<ControlTemplate, kProtocolButtonControlCount> kProtocolButtonControls = protocol_button_controls();

namespace cc = choice_control;

constexpr ControlTemplate kRemoteChoiceControls[] = {
    {K::Label, kNone, "В файле несколько пультов. Какой загрузить?"_cp1251, 4, 4, 160, 8, kStyleNone},
    {K::ListBox, cc::kRemotes, "", 4, 14, 160, 70, kStyleNotify | kStyleVScroll},
    {K::DefaultButton, cc::kOk, "OK", 60, 88, 50, 14, kStyleNone, "Загрузить выбранный пульт"_cp1251},
    {K::Button, cc::kCancel, "Отмена"_cp1251, 114, 88, 50, 14, kStyleNone, "Не загружать ничего"_cp1251},
};

namespace sg = signal_control;

constexpr ControlTemplate kSignalControls[] = {
    {K::Label, sg::kView, "", 4, 4, 462, 204, kStyleSignalView},
    {K::Label, sg::kSummary, "", 4, 211, 462, 8, kStyleNone},
    {K::Label, sg::kCodeCheck, "", 4, 220, 462, 8, kStyleNone},
    {K::Label, sg::kReplayCheck, "", 4, 229, 462, 8, kStyleNone},
    {K::Button, sg::kWhole, "Весь сигнал"_cp1251, 4, 242, 60, 14, kStyleNone, "Показать весь сигнал (Home)"_cp1251},
    {K::Button, sg::kOpening, "Пакет"_cp1251, 68, 242, 50, 14, kStyleNone, "Показать пакет кнопки"_cp1251},
    {K::Button, sg::kZoomIn, "Крупнее"_cp1251, 122, 242, 50, 14, kStyleNone, "Увеличить (+ или колесо)"_cp1251},
    {K::Button, sg::kZoomOut, "Мельче"_cp1251, 176, 242, 50, 14, kStyleNone, "Уменьшить (- или колесо)"_cp1251},
    {K::Button, 2, "Закрыть"_cp1251, 412, 242, 54, 14, kStyleNone, "Закрыть окно сигнала"_cp1251},
};

template <class T, int N>
constexpr int count_of(const T (&)[N]) {
  return N;
}

}  // namespace

const DialogTemplate kMainWindowTemplate = {
    kMainWindowDialogId, "Vantrel", 0, 0, 424, 285, "MS Sans Serif", 8,
    kMainWindowControls, count_of(kMainWindowControls)};

const DialogTemplate kSettingsTemplate = {
    kSettingsDialogId, "Установки"_cp1251, 0, 0, 277, 202, "MS Sans Serif", 8,
    kSettingsControls, count_of(kSettingsControls)};

const DialogTemplate kAboutTemplate = {
    kAboutDialogId, "О программе"_cp1251, 22, 17, 169, 74, "MS Sans Serif", 8,
    kAboutControls, count_of(kAboutControls)};

const DialogTemplate kVirtualRemoteTemplate = {
    kVirtualRemoteDialogId, "Виртуальный пульт"_cp1251, 0, 0, 148, 172, "MS Sans Serif", 8,
    kVirtualRemoteControls, count_of(kVirtualRemoteControls)};

const DialogTemplate kRemoteChoiceTemplate = {
    kRemoteChoiceDialogId, "Выбор пульта"_cp1251, 0, 0, 168, 106, "MS Sans Serif", 8,
    kRemoteChoiceControls, count_of(kRemoteChoiceControls)};

const DialogTemplate kSignalTemplate = {
    kSignalDialogId, "Сигнал"_cp1251, 0, 0, 470, 260, "MS Sans Serif", 8,
    kSignalControls, count_of(kSignalControls)};

const DialogTemplate kProtocolButtonTemplate = {
    kProtocolButtonDialogId, "Кнопка из протокола"_cp1251, 0, 0, 202, kBelowSlots + 72, "MS Sans Serif", 8,
    kProtocolButtonControls.data(), kProtocolButtonControlCount};
