#pragma once
// The render's inner loops come in a portable form and, on x86-64 processors that have them,
// a form for AVX2 and FMA. The choice is made once, at the first render.
namespace render_kernels {

// True when the render uses the AVX2 form.
bool wide();
// Makes every render use the portable form (true) or the best the processor runs (false). For
// tests, which hold both forms to the same output; VARNIX_PORTABLE_RENDER=1 in the environment
// does the same for a whole process.
void force_portable(bool portable);

}  // namespace render_kernels
