// CGsShellLink: writes a shortcut to a program through the shell's link
// object (IShellLinkA, IPersistFile). Created only by the system services'
// factory; the game itself makes no shortcuts.
#pragma once

#include <string>

class CGsShellLink {
public:
    CGsShellLink() = default;
    CGsShellLink(const CGsShellLink&) = delete;
    CGsShellLink& operator=(const CGsShellLink&) = delete;

    /* 0 */ virtual int AddRef();   // starts COM for the first object of the process; 0
    /* 1 */ virtual int Release();  // ends COM with the last; deletes the object; 0
    /* 2 */ virtual int Clear();    // 1
    /* 3 */ virtual void SetArguments(const char* text);
    /* 4 */ virtual void SetDescription(const char* text);
    /* 5 */ virtual void SetIcon(const char* path, int index);
    /* 6 */ virtual void SetWorkingDirectory(const char* path);
    /* 7 */ virtual void SetShowCommand(int value);
    /* 8 */ virtual void SetHotkey(int value);
    // 1 when the shortcut file was saved.
    /* 9 */ virtual int Save(const char* shortcutPath, const char* targetPath);
    /* 10 */ virtual ~CGsShellLink() = default;

    // References of COM start-up held by the shortcut objects (tests).
    static int ComReferences();

private:
    std::string m_arguments;
    std::string m_description;
    std::string m_iconPath;
    std::string m_workingDirectory;
    int m_hotkey = 0;
    int m_iconIndex = 0;
    int m_showCommand = 0;
};
