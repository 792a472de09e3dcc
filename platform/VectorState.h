#pragma once
// The state of the processor's vector registers that our floating point
// depends on. Parts of the GUI libraries (start-up, painting, text layout)
// run code built for AVX and can return with the upper halves of the 256-bit
// registers still in use. Until those halves are cleared, every SSE
// instruction of the thread, and so all of our double arithmetic and the
// math library's sin, cos and atan, waits on them: on the machine that runs
// the trip report benchmark the history interpretation took half as long
// again after a QApplication had started. Long computations on the GUI
// thread call ClearUpperVectorState before they start and after any call
// back into GUI code.

// Clears the upper halves on an x86-64 processor with AVX (the values of
// the registers are free to be changed at any call); elsewhere it does nothing.
void ClearUpperVectorState();
