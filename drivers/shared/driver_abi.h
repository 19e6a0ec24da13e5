/* The C interface of a device driver loaded at run time (docs/DEVICE_LIBRARY.md).
 *
 * A driver is a shared library that exports one function, marvane_driver_entry. The
 * program calls it with the interface version it speaks and gets a table of the seven
 * device operations plus open and close (and the optional members at its end). All calls of one opened driver come from
 * one thread of the program, one at a time, close included. */
#ifndef MARVANE_DEVICE_DRIVER_ABI_H
#define MARVANE_DEVICE_DRIVER_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MARVANE_DRIVER_VERSION 1u
#define MARVANE_DRIVER_ENTRY "marvane_driver_entry"
/* Texts either way hold at most 255 bytes; buffers given to a driver hold 256. */
#define MARVANE_DRIVER_TEXT_CAPACITY 256u

typedef struct MarvaneDriver MarvaneDriver; /* the driver's own state */

/* What a driver could not use in its settings file, for the operator: the first fault
 * found, whole, and how many more there are. Texts are NUL-terminated. */
typedef struct MarvaneSettingsComplaint {
  uint32_t line;                            /* 1 for the first line; 0: the file as a whole */
  uint32_t more;                            /* further faults found after this one */
  char key[MARVANE_DRIVER_TEXT_CAPACITY];   /* "concentration", "[section]" or "" */
  char value[MARVANE_DRIVER_TEXT_CAPACITY]; /* the value as written, or the line */
  char reason[MARVANE_DRIVER_TEXT_CAPACITY];
} MarvaneSettingsComplaint;

typedef struct MarvaneDriverTable {
  uint32_t version; /* MARVANE_DRIVER_VERSION of the driver */
  uint32_t size;    /* sizeof(MarvaneDriverTable) as the driver was built */

  /* Opens the measuring system. working_folder is where the driver's own settings file
   * ("rtqdev.ini") lives. On failure returns NULL and writes a NUL-terminated reason of at
   * most error_capacity bytes into error. */
  MarvaneDriver* (*open)(const char* working_folder, char* error, size_t error_capacity);
  void (*close)(MarvaneDriver* driver);

  double (*query)(MarvaneDriver* driver, uint16_t module, double request);
  void (*set_parameter)(MarvaneDriver* driver, uint16_t parameter, double value);
  /* Write a NUL-terminated text of at most capacity - 1 bytes into text and return its
   * length. */
  size_t (*get_info)(MarvaneDriver* driver, uint16_t selector, double argument, char* text, size_t capacity);
  size_t (*set_info)(MarvaneDriver* driver, uint16_t selector, const char* text, size_t length, char* answer,
                     size_t capacity);
  double (*read_value)(MarvaneDriver* driver, uint16_t module);
  void (*write_value)(MarvaneDriver* driver, uint16_t module, uint8_t value);
  void (*reload)(MarvaneDriver* driver);

  /* Members added within version 1 follow. A driver built before a member existed gives a
   * smaller size; a member beyond size, or NULL, is not there and is not called. */

  /* Optional. Fills complaint and returns 1 when the settings file as last read (at open
   * or reload) holds something the driver cannot use; returns 0 when it is all usable. */
  int (*settings_complaint)(MarvaneDriver* driver, MarvaneSettingsComplaint* complaint);

  /* Optional. The most readings a second module gives (the potential meter, 20: the rate
   * at which it sends new values, which each reading waits for); 0 when it is not known. */
  double (*reading_rate)(MarvaneDriver* driver, uint16_t module);
} MarvaneDriverTable;

/* The size of a version 1 table before any member was added. */
#define MARVANE_DRIVER_TABLE_BASE_SIZE offsetof(MarvaneDriverTable, settings_complaint)

/* The table for host_version, or NULL when the driver does not speak it. The table stays
 * valid while the library is loaded. */
typedef const MarvaneDriverTable* (*MarvaneDriverEntry)(uint32_t host_version);

#ifdef __cplusplus
}
#endif

#endif
