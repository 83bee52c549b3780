#pragma once
// The POSIX file calls the io code makes, on Windows' C runtime as well (it has open, read,
// write, stat and unlink under the same names), with the flags it lacks made to mean the nearest
// thing there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
// Every descriptor here is opened with O_CLOEXEC, so on Windows that flag also makes it binary:
// the default text mode would turn "\r\n" into "\n" and end the file at the first Ctrl-Z.
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
// No terminals or FIFOs stand behind a path that the C runtime opens.
#define O_NOCTTY 0
#define O_NONBLOCK 0
#define S_ISSOCK(m) 0
#endif
