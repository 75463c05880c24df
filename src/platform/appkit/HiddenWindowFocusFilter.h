#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>

// Under X, word that a window of ours took the keyboard can arrive after we hid it: a sheet
// shown and hidden within one turn of the event loop asks for activation once its map is
// seen, and the platform takes its own request, echoed back, as the activation. The hidden
// sheet would stay the active window, keys and menus going nowhere, while the window manager
// has given the keyboard to the window in front; such word is dropped.
class HiddenWindowFocusFilter : public QAbstractNativeEventFilter {
public:
    // Once per program, on the X platform only.
    static void install();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    explicit HiddenWindowFocusFilter(uint32_t activationRequest)
        : m_activationRequest(activationRequest)
    {
    }

    // The atom of the window manager's activation request.
    const uint32_t m_activationRequest;
};
