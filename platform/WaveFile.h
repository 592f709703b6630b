#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// A RIFF wave file as it goes to the decoder: read whole, with no chunk claiming more bytes than
/// the file holds.
namespace wavefile {

/// The file at `path`, whole and repaired(); nothing when it cannot be read, or when it is too
/// large for a RIFF file's 32-bit sizes to describe it.
std::optional<QByteArray> read(const QString &path);

/// `riff` with its RIFF size and the size of every chunk that claims more bytes than follow it
/// cut to what follows; every other byte as it was. A decoder allocates what a chunk claims
/// before it reads, so a small file claiming 4 GiB of samples would otherwise cost 4 GiB, and
/// what the file does hold still plays, as a cut file plays. Chunks are walked as RIFF lays them
/// out, each odd-sized one followed by a pad byte; the chunks inside a LIST are left as they are,
/// since the decoder looks for its chunks at the top level only.
QByteArray repaired(QByteArray riff);

} // namespace wavefile
