#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "standalone/StandAlone_SceneStoreEntry.h"
#include "rdm/records/RDM_ConfigParameters.h"

class RDM_SelectTableModel;

// Records, channel layouts and scenes for the scene editor's tests: maker fixtures
// that the selection table admits, a small GDTF description read by the program's own
// reader (a 16-bit pan pair, a colour wheel that is mode master of a gobo channel, a
// "No Function" channel and a channel naming itself as mode master), raw channels,
// and scenes of channel values.
namespace StandAloneEditorFixtures {
// A fixture the selection table admits; footprint as given (0: not yet read out).
RDM_ConfigParameters fixture(qint64 uid, quint16 sub = 0, Fixture_ConnectionType type = USB_CABLE,
                             quint16 footprint = 6);
// The description's XML (mode "Standard", six channels).
QByteArray gdtfDescription();
// The GDTF area the reader makes of it in `folder` (written there); empty on failure.
GdtfLinkInfo readGdtfArea(const QString &folder);
// Raw channels (no description) with the given values.
QList<StandAlone_Channel> rawChannels(const QList<int> &values);
// `count` scenes of the channels, values of scene s = base value + 10·s; timing 50/50/100.
QList<StandAlone_Scenes> scenes(const QList<StandAlone_Channel> &channels, int count);
// Marks an editor record ready (enabled, not ticked) with its scene counters.
void ready(RDM_ConfigParameters &r, quint16 current, quint16 count, quint16 largest);
// Waits, with the event loop turning (Art-Net needs it), until every job queued so far
// on both of the table's lanes (jobs and live output) has run, and those they queued on
// the other lane; false past the wait.
bool settleLanes(RDM_SelectTableModel &table, int waitMs = 60000);
} // namespace StandAloneEditorFixtures
