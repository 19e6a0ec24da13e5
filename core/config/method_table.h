#pragma once
// The rules of the method table behind the Methods menu: inserting a method, deleting
// one by the number its menu item shows, and the texts of the method items.
//
// Slots 0 .. methodCount are in use; slot 0 holds the most recently inserted method.
// The menu lists the slots from the highest at the top down to slot 0, and the number
// of an item is its position from the top, counted from 0.

#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"

namespace marvane {

inline constexpr std::size_t kMethodNameMax = 20;

// Said when Insert method finds all ten slots in use.
inline constexpr const char* kMethodTableFullText =
    "The method table holds ten methods. Delete a method before inserting a new one.";
inline constexpr const char* kInsertMethodCaption = "Insert method";

// True when every slot is in use and nothing more can be inserted.
bool MethodTableFull(const MethodTable& table);
// False when only one method is left, which cannot be deleted.
bool CanDeleteMethod(const MethodTable& table);

// Moves every method one slot up and puts a copy of working with name (at most 20
// characters; it may be empty) into slot 0, which becomes current. On a full table, or
// for a name with a character outside Latin-1, nothing changes and the result is false.
bool InsertMethod(MethodTable& table, const MethodRecord& working, std::string_view name);

enum class DeleteOutcome {
  Deleted,
  LastMethod,  // only one method: nothing deleted
  NoSuchItem,  // the number does not parse or names no item: nothing deleted
};

// Deletes the method whose menu item shows number (0 .. methodCount). The method that
// was current stays current, its slot following it down; when it is the one deleted,
// the method now in its slot becomes current, or the one below it when it was the top
// one. The caller makes the working method that of currentMethod again.
DeleteOutcome DeleteMethod(MethodTable& table, int number);
// The same for the number as typed into the dialog (a whole number, as ParseInteger
// reads it).
DeleteOutcome DeleteMethod(MethodTable& table, std::string_view typedNumber);

struct MethodMenuItem {
  int slot = 0;          // the table slot the item selects
  std::string text;      // "&" + number + " - " + name
  bool checked = false;  // the current method
  friend bool operator==(const MethodMenuItem&, const MethodMenuItem&) = default;
};

// The method items from the top of the menu down: slot methodCount first, slot 0 last.
std::vector<MethodMenuItem> MethodMenuItems(const MethodTable& table);

}  // namespace marvane
