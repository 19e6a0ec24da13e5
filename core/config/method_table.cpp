#include "config/method_table.h"

#include "units/value_text.h"

namespace marvane {

namespace {

// A table read from a file may claim more slots than it has; never look past them.
int LastSlot(const MethodTable& t) { return t.methodCount < kMaxMethodCount ? t.methodCount : kMaxMethodCount; }

}  // namespace

bool MethodTableFull(const MethodTable& table) { return table.methodCount >= kMaxMethodCount; }

bool CanDeleteMethod(const MethodTable& table) { return table.methodCount > 0; }

bool InsertMethod(MethodTable& t, const MethodRecord& working, std::string_view name) {
  // A name the field cannot hold (a character outside Latin-1) is refused before anything
  // moves, or slot 0 would keep the name of the method moved out of it.
  decltype(t.methodNames)::value_type field;
  if (MethodTableFull(t) || !field.set(name)) return false;
  ++t.methodCount;
  for (int s = t.methodCount; s >= 1; --s) {
    t.records[static_cast<std::size_t>(s)] = t.records[static_cast<std::size_t>(s - 1)];
    t.methodNames[static_cast<std::size_t>(s)] = t.methodNames[static_cast<std::size_t>(s - 1)];
  }
  t.records[0] = working;
  t.methodNames[0] = field;
  t.currentMethod = 0;
  return true;
}

DeleteOutcome DeleteMethod(MethodTable& t, int number) {
  if (!CanDeleteMethod(t)) return DeleteOutcome::LastMethod;
  const int last = LastSlot(t);
  if (number < 0 || number > last) return DeleteOutcome::NoSuchItem;
  const int slot = last - number;
  for (int i = slot; i < last; ++i) {
    t.records[static_cast<std::size_t>(i)] = t.records[static_cast<std::size_t>(i + 1)];
    t.methodNames[static_cast<std::size_t>(i)] = t.methodNames[static_cast<std::size_t>(i + 1)];
  }
  t.methodCount = static_cast<std::uint8_t>(last - 1);
  // A method above the deleted one has moved down a slot; keep it current. A deleted
  // current method gives way to the one now in its slot, or to the one below it when
  // it was the top method.
  if (t.currentMethod > slot || t.currentMethod > t.methodCount) --t.currentMethod;
  return DeleteOutcome::Deleted;
}

DeleteOutcome DeleteMethod(MethodTable& t, std::string_view typedNumber) {
  if (!CanDeleteMethod(t)) return DeleteOutcome::LastMethod;
  std::int16_t number = 0;
  if (!ParseInteger(typedNumber.substr(0, kMethodNameMax), number)) return DeleteOutcome::NoSuchItem;
  return DeleteMethod(t, int{number});
}

std::vector<MethodMenuItem> MethodMenuItems(const MethodTable& t) {
  const int last = LastSlot(t);
  std::vector<MethodMenuItem> items;
  items.reserve(static_cast<std::size_t>(last) + 1);
  for (int slot = last; slot >= 0; --slot) {
    // Appended rather than built with operator+, on which GCC 12 warns falsely at -O3.
    std::string text = "&";
    text += std::to_string(last - slot);
    text += " - ";
    text += t.methodNames[static_cast<std::size_t>(slot)].str();
    items.push_back({slot, std::move(text), slot == t.currentMethod});
  }
  return items;
}

}  // namespace marvane
