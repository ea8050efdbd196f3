// The empty dispatch of the idle thread.
[numthreads(1, 1, 1)]
void CSMain() {}
