// SSE2 vector kernels: the baseline x86-64 set.
#include "Runtime/Foundation/Math/Simd/VectorKernels.h"

#if defined(__x86_64__)

#define VECTOR_KERNELS_NAMESPACE SseVectorKernels
#define VECTOR_KERNELS_FMA 0
#include "Runtime/Foundation/Math/Simd/VectorKernelsX86Body.h"

const VectorKernelSet* GetSSEVectorKernels()
{
    static const VectorKernelSet s_Set = BuildVectorKernelSet<SseVectorKernels::Kernels>("sse2");
    return &s_Set;
}

#else

const VectorKernelSet* GetSSEVectorKernels()
{
    return nullptr;
}

#endif
