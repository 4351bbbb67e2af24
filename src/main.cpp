// QEL Vaza: the entry point only calls the host's start function.
#include "host/app.h"

int main(int argc, char** argv) { return qel::host::run(argc, argv); }
