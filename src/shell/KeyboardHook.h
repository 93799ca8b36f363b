#pragma once

// What a system-wide keyboard hook would ask the main window about four reserved key
// combinations; true swallows the combination. The program installs no hook.
class KeyboardHook {
public:
    virtual ~KeyboardHook() = default;
    virtual bool BlockControlAlt() { return false; }
    virtual bool BlockControlEscape() { return false; }
    virtual bool BlockAltEscape() { return false; }
    virtual bool BlockAltTab() { return false; }
};

// Owner of the hook handle: 0, since no hook is ever installed, so removing it does nothing.
class Keyboardhandler {
public:
    bool HookAttivo() const { return hHook != 0; }
    // Removes the hook when one is installed (never, in this program).
    void RimuoviHook() { hHook = 0; }
    long hHook = 0;
};
