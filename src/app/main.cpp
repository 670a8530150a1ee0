// Process entry of the unit; the start-up sequence lives in app_main.
#include "app/app_main.h"

int main(int argc, char** argv) { return APP_nMain(argc, argv); }
