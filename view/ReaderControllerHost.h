#pragma once

#include "view/DialogRequests.h"

#include "encodings/Utf.h"
#include "layout/PageGeometry.h"
#include "platform/Message.h"
#include "reading/ContentsTree.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

class Book;
class FileState;


// The timers of the reading view. The window owns them; the controller says
// when each runs and with which period, and the window hands every tick back
// to it.
enum class ReaderTimer { Save = 1, EntryBox = 2, Autoscroll = 3, Clock = 4 };

// What the reading view's logic needs from the window that shows it and from
// the frame around it. Rectangles are in window coordinates.
class ReaderControllerHost {
public:
    virtual ~ReaderControllerHost() = default;

    // Repaint the whole window, or one rectangle of it, at the next paint.
    virtual void invalidateAll() = 0;
    virtual void invalidateRect(const Rect& rect) = 0;
    // Repaint one rectangle now, before the next input is handled, so that
    // typed text shows while the keys come.
    virtual void repaintRect(const Rect& rect) = 0;

    // Starts a timer with this period, or restarts it when it runs already.
    virtual void runTimer(ReaderTimer timer, std::int32_t periodMs) = 0;
    virtual void stopTimer(ReaderTimer timer) = 0;

    // Commands issued from input run later, from the message loop, first in
    // first out.
    virtual void queueCommand(int id) = 0;
    // The last command still waiting, 0 when none waits.
    virtual int lastQueuedCommand() const = 0;

    // The frame's automatic scrolling flag: the frame's own commands clear it
    // too, and scrolling stops at the next tick once it is clear.
    virtual bool autoscrollActive() const = 0;
    virtual void setAutoscrollActive(bool active) = 0;

    // Unicode text for other programs; nothing happens when the clipboard is
    // unavailable.
    virtual void setClipboardText(std::u16string_view text) = 0;
    virtual void beep() = 0;
    // A message for the user, shown as the reader shows errors.
    virtual void reportError(std::string_view message) = 0;
    // The same for a message that a window showing another language than
    // English translates before its values fill it.
    virtual void reportMessage(const Message& message) { reportError(message.text()); }
    // A message in the window's language, for a text the view writes on the
    // page itself; English unless the window translates.
    virtual std::u16string localText(const Message& message) const { return utf8ToUtf16(message.text()); }
    // Runs the Dictionaries dialog; a window without one does nothing.
    virtual void configureDictionaries() { }

    // The dialogs of the view's commands. Each shows the values it is given,
    // lets the user change them and answers whether OK ended it; a window
    // without the dialog answers as Cancel would.
    virtual bool askFindText(FindRequest& /*request*/) { return false; }
    virtual bool askBookmarkText(std::u16string& /*text*/) { return false; }
    virtual bool askFileFormat(FormatRequest& /*request*/) { return false; }
    // The Contents dialog over `tree`: bookmark renames and deletions go to
    // `contents` as pending edits, which the caller applies or discards.
    virtual ContentsChoice chooseContents(const ContentsTree& /*tree*/, FileState& /*contents*/, Book& /*book*/)
    {
        return std::nullopt;
    }
    // The About box: the program's text and the open book's information, a
    // message a line (none without a book).
    virtual void showAbout(const Message& /*program*/, const std::vector<Message>& /*bookInformation*/) { }
    // Shown while a search runs through a long book.
    virtual void setWaitCursor(bool /*waiting*/) { }
    // A link of the book to a web page or a mail address (http:, https:,
    // mailto:): shown, and opened by the desktop only if the user agrees.
    // Without a window, nothing happens.
    virtual void openExternalLink(std::u16string_view /*address*/) { }
};

// A host with no window: nothing shows, no timer runs, commands are dropped
// and messages go nowhere. Programs and tests without a window start from it
// and override what they watch.
class WindowlessHost : public ReaderControllerHost {
public:
    void invalidateAll() override { }
    void invalidateRect(const Rect&) override { }
    void repaintRect(const Rect&) override { }
    void runTimer(ReaderTimer, std::int32_t) override { }
    void stopTimer(ReaderTimer) override { }
    void queueCommand(int) override { }
    int lastQueuedCommand() const override { return 0; }
    bool autoscrollActive() const override { return false; }
    void setAutoscrollActive(bool) override { }
    void setClipboardText(std::u16string_view) override { }
    void beep() override { }
    void reportError(std::string_view) override { }
};

}
