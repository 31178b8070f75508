#pragma once
// The program's fixed board port (UDP and TCP 2023) is one per machine. Test
// programs that take it, the end-to-end tests and the test of the program's
// own port, hold this lock while they do, so that test programs running side
// by side (ctest -j) take turns. A lock file in the temporary folder, held
// with flock for the life of the object.
namespace korvid_test {

class BoardPortLock {
public:
    BoardPortLock();
    ~BoardPortLock();
    BoardPortLock(const BoardPortLock&) = delete;
    BoardPortLock& operator=(const BoardPortLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace korvid_test
