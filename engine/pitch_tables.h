#pragma once
// Pitch tables of the render, rounded as the instrument has always used them.
struct pitch_tables {
  double up[24];         // 2^((j+1)/12) - 1 to four decimals
  double down[24];       // 1 - 2^(-(j+1)/12) to six decimals
  double low[13][72];    // [I][j] 2^(-(j+1)/12) x (2^(I/12) - 1), I = 1..12, six decimals
  double high[13][84];   // [I][j] 2^((j-11)/12) x (2^(I/12) - 1), I = 1..12, six decimals

  static const pitch_tables& get();

 private:
  pitch_tables();
};
