/* The luma half of a small H.264 encoder. It codes one generated picture as a P picture of another: motion search,
 * prediction, transform, quantisation, reconstruction and deblocking. Then it prints how close the result came. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <zynvc.h>

enum { WIDTH = 352, HEIGHT = 288, RANGE = 8, BORDER = 16, STEP = WIDTH + 2 * BORDER, QP = 28 };

/* The deblocking limits of QP 28: H.264, Tables 8-16 and 8-17. */
enum { ALPHA = 20, BETA = 7, TC0 = 1 };

/* Errors are negative; a warning means that the work was done. */
#define CHECK(call) check(call, #call)
static void check(ZynStatus status, const char* call) {
    if (status >= zynStatusOk) return;
    fprintf(stderr, "status %d from %s\n", (int)status, call);
    exit(EXIT_FAILURE);
}

/* The library owns no pictures. These have a border for the vectors that point outside. */
typedef uint8_t Picture[(HEIGHT + 2 * BORDER) * STEP];
static Picture reference, source, decoded;

static uint8_t* at(Picture picture, int x, int y) { return picture + (BORDER + y) * STEP + BORDER + x; }

/* What deblocking needs to know of each 4x4 block. Vectors count quarter samples. */
typedef struct Vector {
    int x, y;
} Vector;
static Vector vectors[HEIGHT / 4][WIDTH / 4];
static int isCoded[HEIGHT / 4][WIDTH / 4];

/* A textured backdrop that drifts, behind a disc that grows. */
static void paint(Picture picture, double time) {
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const double u = x + 3.25 * time, v = y - 1.5 * time;
            const double backdrop = 110 + 50 * sin(u / 7) * cos(v / 5) + 25 * sin(u * v / 400);
            const int inDisc = hypot(x - 0.5 * WIDTH, y - 0.5 * HEIGHT) < 50 + 12 * time;
            *at(picture, x, y) = (uint8_t)(backdrop + 60 * inDisc);
        }
    }
}

static void predict(int x, int y, Vector vector) {
    const ZynSize size = {16, 16};
    CHECK(zyniInterpolateLuma_H264_8u_C1R(at(reference, x + (vector.x >> 2), y + (vector.y >> 2)), STEP,
                                          at(decoded, x, y), STEP, vector.x & 3, vector.y & 3, size));
}

/* One call scores a whole row of candidates. */
static Vector searchWholeSamples(int x, int y) {
    Vector best = {0, 0};
    int32_t least = INT32_MAX;
    for (int dy = -RANGE; dy < RANGE; ++dy) {
        uint16_t sads[2 * RANGE];
        int32_t index;
        CHECK(zyniSAD16x16xNI_8u16u_C1R(at(source, x, y), STEP, at(reference, x - RANGE, y + dy), STEP, sads, 2 * RANGE,
                                        &index));
        if (sads[index] >= least) continue;
        least = sads[index];
        best = (Vector){4 * (index - RANGE), 4 * dy};
    }
    return best;
}

/* Tries the eight positions that lie `distance` quarter samples from `centre`. */
static Vector refine(int x, int y, Vector centre, int distance) {
    Vector best = centre;
    int32_t least = INT32_MAX, cost;
    for (int i = 0; i < 9; ++i) {
        const Vector candidate = {centre.x + (i % 3 - 1) * distance, centre.y + (i / 3 - 1) * distance};
        predict(x, y, candidate);
        CHECK(zyniSATD16x16_8u32s_C1R(at(source, x, y), STEP, at(decoded, x, y), STEP, &cost));
        if (cost >= least) continue;
        least = cost;
        best = candidate;
    }
    return best;
}

/* Leaves the decoder's view of the macroblock in `decoded`, and returns the number of levels to send. */
static int codeMacroblock(int x, int y) {
    static const int16_t zigzagIndex[16] = {0, 1, 5, 6, 2, 4, 7, 12, 3, 8, 11, 13, 9, 10, 14, 15};
    const Vector vector = refine(x, y, refine(x, y, searchWholeSamples(x, y), 2), 1);
    predict(x, y, vector);

    /* Only the blocks that have levels stay in the buffer; the mask says which they are. */
    int16_t levels[16 * 16], *cursor = levels;
    ZynH264CodedBlockMask mask = 0;
    int total = 0;
    for (int block = 0; block < 16; ++block) {
        const int left = x + block / 4 % 2 * 8 + block % 2 * 4, top = y + block / 8 * 8 + block / 2 % 2 * 4;
        int16_t residual[16];
        int32_t count, last;
        CHECK(zyniSub4x4_8u16s_C1R(at(source, left, top), STEP, at(decoded, left, top), STEP, residual,
                                   4 * sizeof *residual));
        CHECK(zyniTransformQuantFwd4x4_H264_16s_C1(residual, cursor, QP, &count, 0, zigzagIndex, &last, NULL));
        vectors[top / 4][left / 4] = vector;
        isCoded[top / 4][left / 4] = count != 0;
        if (count == 0) continue;
        mask |= zynH264CodedLumaBlock0 << block;
        cursor += 16;
        total += abs(count); /* the count is negated when the DC level is not zero */
    }

    cursor = levels;
    CHECK(zyniReconstructLumaInterMB_H264_16s8u_C1R(&cursor, at(decoded, x, y), STEP, mask, QP));
    return total;
}

/* The strength of the edge between a 4x4 block and the one `left` and `up` of it: H.264, 8.7.2.1. */
static uint8_t strength(int column, int row, int left, int up) {
    if (column < left || row < up) return 0;
    if (isCoded[row][column] || isCoded[row - up][column - left]) return 2;
    const Vector p = vectors[row - up][column - left], q = vectors[row][column];
    return abs(p.x - q.x) >= 4 || abs(p.y - q.y) >= 4;
}

static void deblockMacroblock(int x, int y) {
    static const uint8_t alpha[2] = {ALPHA, ALPHA}, beta[2] = {BETA, BETA};
    uint8_t tc0[16], vertical[16], horizontal[16];
    for (int i = 0; i < 16; ++i) {
        const int edge = i / 4, segment = i % 4;
        tc0[i] = TC0;
        vertical[i] = strength(x / 4 + edge, y / 4 + segment, 1, 0);
        horizontal[i] = strength(x / 4 + segment, y / 4 + edge, 0, 1);
    }
    CHECK(zyniFilterDeblockingLuma_VerEdge_H264_8u_C1IR(at(decoded, x, y), STEP, alpha, beta, tc0, vertical));
    CHECK(zyniFilterDeblockingLuma_HorEdge_H264_8u_C1IR(at(decoded, x, y), STEP, alpha, beta, tc0, horizontal));
}

static double psnr(Picture picture) {
    double squares = 0;
    for (int y = 0; y < HEIGHT; y += 16) {
        for (int x = 0; x < WIDTH; x += 16) {
            int32_t sum;
            CHECK(zyniSqrDiff16x16_8u32s(at(source, x, y), STEP, at(picture, x, y), STEP, zynMCFullPel, &sum));
            squares += sum;
        }
    }
    return 10 * log10(255.0 * 255 * WIDTH * HEIGHT / squares);
}

int main(void) {
    printf("zynvc %s\n", zynvcGetLibVersion()->versionText);
    paint(reference, 0);
    paint(source, 1);
    CHECK(zyniExpandPlane_H264_8u_C1R(at(reference, 0, 0), WIDTH, HEIGHT, STEP, BORDER, zynH264Frame));
    printf("previous picture:  PSNR %.2f dB\n", psnr(reference));

    int levels = 0;
    for (int y = 0; y < HEIGHT; y += 16)
        for (int x = 0; x < WIDTH; x += 16) levels += codeMacroblock(x, y);
    printf("reconstructed:     PSNR %.2f dB, with %d levels at QP %d\n", psnr(decoded), levels, QP);

    for (int y = 0; y < HEIGHT; y += 16)
        for (int x = 0; x < WIDTH; x += 16) deblockMacroblock(x, y);
    printf("deblocked:         PSNR %.2f dB\n", psnr(decoded));
    return EXIT_SUCCESS;
}
