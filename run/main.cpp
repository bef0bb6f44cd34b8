// run/main.cpp - the program's entry point.
#include "listing/report.h"
#include "run/run.h"

int main(int argc, char** argv) {
  run_kesta(argc, argv, listing_matches);
}
