// The scalar reference kernels compiled with the compiler's vectorizers off: a peer that does the
// skinning's arithmetic one float at a time. At -O3 the reference's bone blend is turned into 4-wide
// SSE by the compiler, so it is not the scalar work the SSE2 set is meant to be measured against.
#define GetScalarVectorKernels GetUnvectorizedScalarVectorKernels
#include "Runtime/Foundation/Math/Simd/VectorKernelsScalar.cpp"
