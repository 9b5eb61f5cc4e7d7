#pragma once

#include <QString>

// The desktop's "open with" chooser for a file that no application opened by
// default. Tests put in a double that records the request.
class OpenWithChooser
{
public:
    virtual ~OpenWithChooser() = default;
    // True when the chooser was asked to show (it then runs on its own); false
    // when the desktop offers no chooser or the file cannot be handed over.
    virtual bool openWith(const QString &localFile) = 0;
};
