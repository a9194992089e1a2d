#include <cstdio>
int main() { std::puts("loopline-cli"); return 0; }
