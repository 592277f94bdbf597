#include "ConsoleBackend.h"

namespace dos::backend {

bool QuerySize(int& cols, int& rows) {
    cols = 80;
    rows = 25;
    return true;
}
void Present(const ScreenImage&) {}
bool KeyWaiting() { return true; }
bool WaitKey(int) { return true; }
int ReadKeyEvent() { return 27; }
void Sleep(unsigned) {}
void Suspend() {}
void Resume() {}
void SessionStart() {}
void SessionEnd() {}

} // namespace dos::backend
