/* The launcher of a presentation built for a CD: opens the start page in the
 * desktop's browser. The page comes from the command line (autorun.inf says
 * "open=start.exe <page>") or, when started by hand without one, from the
 * "open=" line of autorun.inf beside the launcher. Only a plain page name of
 * the launcher's own folder ending in .htm or .html is opened. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#include <wchar.h>

static int plain_page(const wchar_t *name)
{
    size_t n = wcslen(name);
    if (n == 0 || n > 200)
        return 0;
    for (size_t i = 0; i < n; ++i) {
        wchar_t c = name[i];
        if (c == L'\\' || c == L'/' || c == L':' || c < 32 || c == L'"' || c == L'*' || c == L'?' || c == L'<'
            || c == L'>' || c == L'|')
            return 0;
    }
    if (wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0)
        return 0;
    const wchar_t *dot = wcsrchr(name, L'.');
    return dot && (_wcsicmp(dot, L".htm") == 0 || _wcsicmp(dot, L".html") == 0);
}

/* The page named on the "open=start.exe <page>" line of autorun.inf. */
static int page_from_autorun(const wchar_t *folder, wchar_t *page, size_t size)
{
    wchar_t path[MAX_PATH];
    if (_snwprintf(path, MAX_PATH, L"%ls\\autorun.inf", folder) < 0)
        return 0;
    HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (f == INVALID_HANDLE_VALUE)
        return 0;
    char text[1024];
    DWORD got = 0;
    BOOL ok = ReadFile(f, text, sizeof text - 1, &got, NULL);
    CloseHandle(f);
    if (!ok)
        return 0;
    text[got] = 0;
    const char *key = "open=start.exe ";
    char *at = strstr(text, key);
    if (!at)
        return 0;
    at += strlen(key);
    char *end = at;
    while (*end && *end != '\r' && *end != '\n')
        ++end;
    *end = 0;
    return MultiByteToWideChar(CP_UTF8, 0, at, -1, page, (int)size) > 0;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show)
{
    (void)instance;
    (void)previous;
    (void)commandLine;
    wchar_t folder[MAX_PATH];
    DWORD n = GetModuleFileNameW(NULL, folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return 1;
    wchar_t *slash = wcsrchr(folder, L'\\');
    if (slash)
        *slash = 0;

    wchar_t page[MAX_PATH] = L"";
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv && argc > 1)
        wcsncpy(page, argv[1], MAX_PATH - 1);
    if (argv)
        LocalFree(argv);
    if (!page[0] && !page_from_autorun(folder, page, MAX_PATH))
        return 2;
    if (!plain_page(page)) {
        MessageBoxW(NULL, L"The start page of this presentation could not be found.", L"Presentation", MB_OK);
        return 3;
    }
    wchar_t target[MAX_PATH];
    if (_snwprintf(target, MAX_PATH, L"%ls\\%ls", folder, page) < 0)
        return 1;
    if (GetFileAttributesW(target) == INVALID_FILE_ATTRIBUTES) {
        MessageBoxW(NULL, L"The start page of this presentation could not be found.", L"Presentation", MB_OK);
        return 3;
    }
    INT_PTR r = (INT_PTR)ShellExecuteW(NULL, L"open", target, NULL, folder, show ? show : SW_SHOWNORMAL);
    return r > 32 ? 0 : 4;
}
