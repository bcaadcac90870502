// The program's import of FlushFileBuffers is pointed at a function of the test's own, which
// passes the call on to Windows and notes what it flushed.
#include "flush_calls.h"

#include <cstring>
#include <stdexcept>
#include <windows.h>

namespace {

// The object that receives the notes, or null when no test is watching; noted_flush then only
// passes the call on.
flush_calls* watching = nullptr;
// Also marks that the import has been redirected. It has to be set before the import is, because
// noted_flush calls through it.
BOOL(WINAPI* windows_flush)(HANDLE) = nullptr;

std::filesystem::path name_of(HANDLE handle) {
    std::wstring name(32768, L'\0');
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), 0);
    // Zero means the call failed; a length of the buffer's size or more means the name did not
    // fit.
    if (length == 0 || length >= name.size())
        return "<unnamed>";
    name.resize(length);
    // "\\?\C:\..." as other paths are written.
    if (name.starts_with(LR"(\\?\UNC\)"))
        return LR"(\\)" + name.substr(8);
    // The UNC form is tested first because it also starts with this shorter prefix:
    // "\\?\UNC\server\share" has to become "\\server\share", not "UNC\server\share".
    return name.starts_with(LR"(\\?\)") ? name.substr(4) : name;
}

BOOL WINAPI noted_flush(HANDLE handle) {
    const BOOL flushed = windows_flush(handle);
    // A flush that failed is not noted, and no other call follows it, so the caller still finds
    // the error code Windows left.
    if (flushed && watching)
        watching->flushed.push_back(name_of(handle));
    return flushed;
}

// The program's import address table entry of a function it takes from a DLL by name.
void** import_of(const char* function) {
    auto* const base = reinterpret_cast<char*>(::GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The table of DLLs has no count; an entry whose Name is zero ends it.
    for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         dll->Name; ++dll) {
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
            base + (dll->OriginalFirstThunk ? dll->OriginalFirstThunk : dll->FirstThunk));
        // The loader writes the functions' addresses here, in the same order as the names, so both
        // lists are walked in step.
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* by_name =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

void point_import(void** slot, void* to) {
    DWORD was = 0;
    ::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was);
    *slot = to;
    ::VirtualProtect(slot, sizeof *slot, was, &was);
}

} // namespace

flush_calls::flush_calls() {
    void** slot = import_of("FlushFileBuffers");
    if (!slot)
        throw std::runtime_error("the program does not import FlushFileBuffers");
    // Done once for the whole program. A second object would find noted_flush in the slot, and
    // saving that as windows_flush would make it call itself without end.
    if (!windows_flush) {
        windows_flush = reinterpret_cast<BOOL(WINAPI*)(HANDLE)>(*slot);
        point_import(slot, reinterpret_cast<void*>(&noted_flush));
    }
    watching = this;
}

flush_calls::~flush_calls() {
    watching = nullptr;
}

std::filesystem::path platform_name(const std::filesystem::path& path) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder as well as a file.
    const HANDLE handle = ::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return path;
    std::filesystem::path name = name_of(handle);
    ::CloseHandle(handle);
    return name;
}
