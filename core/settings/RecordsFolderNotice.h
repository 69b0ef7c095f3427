#pragma once
// The message the program gives once a run where the records of its saves' copies can't be kept in
// the data folder's `copies`, because that is a link, no folder or another user's: nothing is
// recorded or removed through it, and a copy left by a save cut short meanwhile stays.
namespace qhs::RecordsFolderNotice {

// From now on that message is given, over the window active then.
void Install();

} // namespace qhs::RecordsFolderNotice
