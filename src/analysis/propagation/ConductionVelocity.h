// Conduction velocity vectors: per-pixel activation frames of the ROI and the
// speed and direction of the activation wave at every inner pixel, computed
// from the activation frames of its eight neighbours; and their CSV table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RmGeometry;
struct RmInfoBlock;

// The per-pixel tables of the conduction velocity window, row-major
// (index row x W + column, row 0 the top ROI row). Speed and angle are written
// for the inner pixels only (rows and columns 1 .. n - 2).
struct CvTables {
    int W = 0;
    int H = 0;
    std::vector<std::int32_t> peak;        // frame of the largest signal
    std::vector<std::int32_t> half;        // first frame above half the swing; 0 when none
    std::vector<std::int32_t> activation;  // peak or half frame by mode; -1 = no activation
    std::vector<double> speed;             // pixels per frame; 0 = no vector
    std::vector<double> angle;             // degrees in (-180, 180]; 999 = no direction
    double maxSpeed = 0;

    // Sizes every table for a W x H ROI, zero-filled.
    void Allocate(int width, int height);
    std::size_t Index(int row, int col) const { return std::size_t(row) * std::size_t(W) + col; }
};

struct CvParams {
    int mode = 0;  // 0 = peak, 1 = 50 % of min-max
    int threshold = 0;
    int limit = 100;
};

// Peak and half-amplitude frames of every ROI pixel over `display`'s
// startFrame .. endFrame (both included; the end is limited to the last
// frame), the signal signed by `display.inverse`. Rows run in parallel.
void FindActivationFrames(const std::int16_t* frames, const RmGeometry& geometry,
                          const RmInfoBlock& display, CvTables& tables);

// Activation frames from the display value at the peak frame (with the
// measurement's live gain, offset, sign and base), then the velocity vectors
// and the maximum speed.
void ComputeVectors(const std::int16_t* frames, const RmGeometry& geometry, const RmInfoBlock& live,
                    const CvParams& params, CvTables& tables);

// The velocity step alone, from the activation table: speed and angle of
// every inner pixel and the maximum speed. Neighbour pairs further apart than
// `limit` frames, or with a pixel without activation, contribute nothing.
void ComputeVelocityVectors(int limit, CvTables& tables);

// The lines of the conduction velocity CSV (without line ends).
std::vector<std::string> ConductionVelocityCsvLines(const CvTables& tables, float samplingTimeMs);
