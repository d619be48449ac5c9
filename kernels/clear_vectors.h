// The zero idiom over every vector register a callee may change
// (clear_vectors.S), at each width the processor may have.
#ifndef BSR_LATENCY_KERNELS_CLEAR_VECTORS_H
#define BSR_LATENCY_KERNELS_CLEAR_VECTORS_H

extern "C" {
void clear_vector_registers_sse();
void clear_vector_registers_avx();
void clear_vector_registers_avx512();
}

#endif
