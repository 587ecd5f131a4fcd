// What makes a file this file and no other, whatever its name names later,
// and the one rule that compares two of them.
#pragma once

#include <cstdint>

// Device and inode number; volume serial number and file index. A volume of
// 0 is no volume: not known.
struct TFileIdentity { std::uint64_t Volume, File; };

// imSame: one known volume and one file on it. imOther: the same volume, or
// one not known, and another file. imUnknown: two known volumes that differ,
// as a folder copied to another disk gives, or the same file number on a
// volume not known: the identity then says nothing either way.
enum TIdentityMatch { imSame, imOther, imUnknown };

inline TIdentityMatch MatchIdentity(const TFileIdentity& a, const TFileIdentity& b)
{
    bool volumesKnown = a.Volume != 0 && b.Volume != 0;
    if (volumesKnown && a.Volume != b.Volume)
        return imUnknown;
    if (a.File != b.File)
        return imOther;
    return volumesKnown ? imSame : imUnknown;
}
