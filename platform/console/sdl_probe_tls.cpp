// A module with a thread-local block of its own, which the window probe loads at run time
// (console_sdl_probe OUTDIR tls): its block in a thread is allocated from the heap at the
// thread's first use, as Mesa's LLVM's is when the window opens with the OpenGL renderer.
extern "C" {

// 24 bytes, as the block of the LLVM library that the software OpenGL driver loads.
alignas(16) thread_local unsigned char probe_tls_data[24];

// The calling thread's block (its first use allocates it).
void* probe_tls_block() { return probe_tls_data; }
}
