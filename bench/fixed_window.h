// A main window for the benchmarks that allocates nothing: fixed text and list
// slots per control number, every call carried out at once on the calling
// thread (lists keep the order of adding). It counts the writes of the log, so
// that their cost (each append sleeps 1 ms) can be accounted for apart from the
// work measured. Large: keep it in static storage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "windowing/window.h"

class FixedWindow final : public Window {
 public:
  static constexpr int kSlots = 16;
  static constexpr int kListCapacity = 256;
  static constexpr std::size_t kTextSize = 4096;
  static constexpr std::size_t kItemSize = 64;

  FixedWindow() = default;
  FixedWindow(const FixedWindow&) = delete;
  FixedWindow& operator=(const FixedWindow&) = delete;

  std::size_t get_text(int id, char* buffer, std::size_t size) override;
  void set_text(int id, const char* text) override;
  int list_count(int id) override;
  void list_add(int id, const char* text) override;
  void list_delete(int id, int index) override;
  void list_clear(int id) override;
  void list_select(int id, int index) override;
  int list_selection(int id) override;
  std::size_t list_text(int id, int index, char* buffer, std::size_t size) override;
  void set_checked(int, bool) override {}
  bool is_checked(int) override { return false; }
  void set_enabled(int, bool) override {}
  bool is_enabled(int) override { return true; }
  void close(int) override {}
  int run_modal(const DialogTemplate&, DialogHandler&) override { return 0; }
  bool choose_file(const FileDialogRequest&, char*, std::size_t) override { return false; }
  void run_on_ui_thread(void (*fn)(void*), void* context) override { fn(context); }

  // Writes of the log control since construction or the last reset.
  std::uint64_t log_writes() const { return log_writes_; }
  void reset_log_writes() { log_writes_ = 0; }
  // The current text of a control; empty for one never written.
  const char* text(int id);

 private:
  struct Slot {
    int id;
    char text[kTextSize];
    int item_count;
    int selection;
    char items[kListCapacity][kItemSize];
  };
  // The slot of id, taken on first use; the last slot is shared once all are taken.
  Slot& slot(int id);

  Slot slots_[kSlots];
  int used_ = 0;
  std::uint64_t log_writes_ = 0;
};
