// varnix-app: the instrument without a plug-in host.
#include "app_shell.h"

int main() { return WinMain(); }
