// The remote being worked on as the main window holds it, in its header
// fields and the ButtonTable, copied to and from a Remote value.
#pragma once

#include "model/remote.h"
#include "storage/remote_file.h"
#include "windowing/window.h"

// The main-window control that holds header field i of kRemoteFields.
int remote_field_control(int field);

// The window's header fields and every button of the ButtonTable.
Remote remote_from_window(Window& window);

// The window's header fields alone.
Remote remote_header_from_window(Window& window);

// The same into remote's header fields, whose strings keep their room: for
// the user-interface thread, which reads the header after every capture and
// edit without allocating once the strings have grown to the fields' lengths.
void remote_header_into(Window& window, Remote& remote);

// The header values that read marks present into window's fields, and its
// buttons as the ButtonTable (refilled; names and codes cut as it holds them).
void remote_into_window(const RemoteRead& read, Window& window);

// Whether two remotes hold the same header values and the same buttons in the same order.
bool same_remote(const Remote& a, const Remote& b);

// The save command: the window's remote into path (see save_remote_file);
// true when the file was written. A file that changed on disk since this
// window loaded it (or last saved it there) is not saved over unseen: the log
// says so, and a second save replaces it.
bool save_remote_file(char* path, Window& window);

// The load command: the remote file at path into the window. A file that
// cannot be opened changes nothing and is one line in the log; after a
// successful open the Prefix and Suffix fields are emptied and the table
// cleared before the file's values arrive. The caller refreshes its button
// list afterwards. True when the file was loaded.
bool load_remote_file(const char* path, Window& window);
