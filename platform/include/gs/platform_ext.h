// Seam names that no platform call covers: the atomic file replace, the
// unknown window position, the path and text conversions at the boundary
// to Linux, and the usage figures of the run tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "win32/types.h"

// Replaces the file at an engine path: a temp file (O_EXCL) beside the
// target, write, fsync, rename, fsync of the folder. On any failure before
// the rename the previous file stays whole, the temp file is removed and
// FALSE is returned (GetLastError tells why). When only the folder sync
// fails, the new file is whole in place and FALSE is still returned.
BOOL GsWriteFileAtomic(const char* enginePath, const void* data, size_t size);
// Removes from a folder the temp files of GsWriteFileAtomic that a process
// no longer running left (it was killed before its rename); the targets are
// untouched. -> how many were removed.
int GsRemoveStaleTempFiles(const char* engineFolder);

// The single-instance lock of the game over one save folder: CreateMutexA
// of `name` (not initially owned), held as the file "<name>.lock" inside
// `engineFolder` (its resolved path), so that two starts over one save
// folder meet, whatever their environments, and starts over other folders
// never do. Where that folder takes no file (read-only), the lock file is
// named by the folder's resolved path in the user's own state folder.
// GetLastError is ERROR_ALREADY_EXISTS when another process holds it; null
// (said on stderr) when no lock can be made.
HANDLE GsCreateFolderMutex(const char* name, const char* engineFolder);

// Whether the window's position can be known (some desktops never say).
// Implemented with the window back end.
BOOL GsWindowPositionKnown(HWND hwnd);
// Whether a quit signal (SIGTERM, SIGHUP, SIGINT) came in this run: its
// orderly quit is under way, and the dialogs it ended were answered by
// nobody.
BOOL GsQuitSignalled(void);

// The one translation of engine paths (cp932, backslashes, "C:\" = "/",
// "D:\"... = the optical mounts, relative = the current folder) to Linux
// paths (UTF-8): separators only in lead position, cp932 -> UTF-8 per
// component, case-insensitive (ASCII) lookup of each existing component.
// False (and GetLastError) when it cannot be translated.
bool GsEnginePathToLinux(const char* enginePath, std::string* linuxPath);
// Back: UTF-8 -> cp932, "/" -> "\", the optical drive letter above it, else "C:".
bool GsLinuxPathToEngine(const char* linuxPath, std::string* enginePath);
// The form of an engine path a player is shown: its Linux path, in cp932 so
// that it joins the engine's own texts (dialogs and message boxes show their
// texts as UTF-8). A path that does not translate is shown as it stands.
std::string GsShownPath(const char* enginePath);

// Text conversions (glibc iconv "CP932"); false on bytes that do not convert.
bool GsCp932ToUtf8(std::string_view cp932, std::string* utf8);
bool GsUtf8ToCp932(std::string_view utf8, std::string* cp932);

// The calling thread's own CPU time in nanoseconds (not the virtual clock);
// 0 when it cannot be read.
uint64_t GsThreadCpuNanoseconds();
// The process's peak resident memory so far in bytes; 0 when unknown.
uint64_t GsPeakResidentBytes();
// Called once as the process starts: heap blocks of 256 KiB and more are
// mapped apart and go back to the system as soon as they are freed (the
// heap's own raising of that size after a free, which leaves later large
// blocks in the heap and their pages in the process, is turned off); SDL's
// blocks of a megabyte and more have their pages taken as they are made.
// Called before the first SDL call.
void GsSetUpHeap();
// Called once the game holds its single-instance lock, before its window:
// the system's font configuration starts loading on a thread of its own, so
// that the first font lookup finds it read. Without this call (and under
// the tests' fake back end) its first user reads it.
void GsStartLoadsInBackground();
// The movie decoder's libraries start loading on a thread of their own, so
// that the first movie (the game's opening, often in its first frame) finds
// them loaded; without this call the first movie opened loads them. The
// load holds the dynamic loader's lock for tens of milliseconds, which
// every other thread's dlopen and thread start waits for: call it once the
// start's own library loads and threads (the window's, the presenter's and
// the sound's) are made.
void GsStartLoadingMovieLibraries();
// The size and alignment of the huge pages that GsTakePages and the regions
// of VirtualAlloc ask for.
constexpr size_t kGsHugePage = size_t(2) << 20;
// The pages of [start, start + bytes) made resident now, in one call and with
// their contents kept, for a caller about to write all of them (a picture
// being decoded): their first writes then take no fault each. Advice only;
// the whole huge pages inside take one fault each.
void GsTakePages(void* start, size_t bytes);
// The regions of VirtualAlloc: the bytes of fresh pages mapped for them so
// far in the process (the pages a region takes over from one let go are not
// fresh), the bytes of the regions let go and kept for the next ones of a
// like size (at most 8 regions and 24 MiB), and the kept ones given back to
// the system now.
uint64_t GsFreshRegionBytes();
// A region of VirtualAlloc's made `size` bytes long with its pages kept (moved
// where it cannot grow in place; its new part reads zero): its start, or null
// with the region unchanged when it cannot be.
void* GsResizeRegion(void* start, size_t size);
size_t GsKeptRegionBytes();
void GsGiveBackKeptRegions();
// The resident memory of the process that the kept regions count toward
// (96 MiB unless set): none is kept that would take the process past it,
// and fresh pages that would give back kept ones first.
void GsSetKeptRegionBudget(size_t residentBytes);
// One region of 4 MiB mapped, made resident and kept for the next region of
// a like size, where the kept regions' bounds leave room for it and the
// process stays a region's length under the budget with it; its bytes, or 0
// when none was made. For the time a frame waits for the next one: the
// kernel's clearing of fresh pages is paid there, not in the frame that
// decodes a picture.
size_t GsMakeKeptPagesReady();
