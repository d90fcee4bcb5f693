/* Times two programs in alternation, for comparisons on a shared machine:
 * ROUNDS rounds of PAIRS pairs, one run of each program per pair, the one
 * that goes first changing from pair to pair, so that a change of the
 * machine's speed weighs on both alike. Every run has /dev/null as standard
 * input, output and error. Prints the median wall time of each program over
 * all runs, the median and the quartiles over the rounds of the ratio of the
 * two medians within a round, and the median peak RSS of each (wait4).
 * Usage: alternate ROUNDS PAIRS PROGRAM [ARG...] -- PROGRAM [ARG...]
 * Exit status 0 when every run exited 0. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

enum { kWarmupPairs = 3, kMaxRounds = 10000, kMaxPairs = 1000 };

struct Runs {
  double* seconds; /* every counted run */
  double* rssKib;
  double* round; /* the runs of the current round */
  size_t count;
};

static int compareDoubles(const void* left, const void* right) {
  const double a = *(const double*)left;
  const double b = *(const double*)right;
  return (a > b) - (a < b);
}

/* The value at fraction `at` (0 to 1) of the sorted values; sorts them. */
static double quantile(double* values, size_t count, double at) {
  qsort(values, count, sizeof *values, compareDoubles);
  return values[(size_t)((double)(count - 1) * at + 0.5)];
}

/* One run of argv; its wall time in seconds, or -1 (said on standard
 * error) when it could not be started or did not exit 0. */
static double runOnce(char* const* argv, double* rssKib) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    return -1;
  }
  int ok = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
           posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
           posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0;
  struct timespec start;
  struct timespec end;
  pid_t child = 0;
  int status = 0;
  struct rusage usage = {0};
  ok = ok && clock_gettime(CLOCK_MONOTONIC, &start) == 0 &&
       posix_spawn(&child, argv[0], &actions, NULL, argv, environ) == 0 &&
       wait4(child, &status, 0, &usage) == child && clock_gettime(CLOCK_MONOTONIC, &end) == 0 &&
       WIFEXITED(status) && WEXITSTATUS(status) == 0;
  (void)posix_spawn_file_actions_destroy(&actions);
  if (!ok) {
    (void)fprintf(stderr, "alternate: %s failed\n", argv[0]);
    return -1;
  }
  *rssKib = (double)usage.ru_maxrss;
  return (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
}

static int record(struct Runs* runs, char* const* argv, size_t inRound) {
  double rss = 0;
  const double seconds = runOnce(argv, &rss);
  if (seconds < 0) {
    return 0;
  }
  runs->seconds[runs->count] = seconds;
  runs->rssKib[runs->count] = rss;
  runs->round[inRound] = seconds;
  ++runs->count;
  return 1;
}

static int allocate(struct Runs* runs, size_t total, size_t pairs) {
  runs->seconds = calloc(total, sizeof *runs->seconds);
  runs->rssKib = calloc(total, sizeof *runs->rssKib);
  runs->round = calloc(pairs, sizeof *runs->round);
  runs->count = 0;
  return runs->seconds != NULL && runs->rssKib != NULL && runs->round != NULL;
}

static void release(struct Runs* runs) {
  free(runs->round);
  free(runs->rssKib);
  free(runs->seconds);
}

int main(int argc, char** argv) {
  const long rounds = argc > 2 ? strtol(argv[1], NULL, 10) : 0;
  const long pairs = argc > 2 ? strtol(argv[2], NULL, 10) : 0;
  char** first = argv + 3;
  char** second = NULL;
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], "--") == 0) {
      argv[i] = NULL;
      second = argv + i + 1;
      break;
    }
  }
  if (rounds < 1 || rounds > kMaxRounds || pairs < 1 || pairs > kMaxPairs || second == NULL ||
      first[0] == NULL || second[0] == NULL) {
    (void)fputs("usage: alternate ROUNDS PAIRS PROGRAM [ARG...] -- PROGRAM [ARG...]\n", stderr);
    return 2;
  }

  const size_t total = (size_t)rounds * (size_t)pairs;
  struct Runs a = {NULL, NULL, NULL, 0};
  struct Runs b = {NULL, NULL, NULL, 0};
  double* ratios = calloc((size_t)rounds, sizeof *ratios);
  int ok =
      allocate(&a, total, (size_t)pairs) && allocate(&b, total, (size_t)pairs) && ratios != NULL;
  for (int i = 0; ok && i < kWarmupPairs; ++i) {
    double rss = 0;
    ok = runOnce(first, &rss) >= 0 && runOnce(second, &rss) >= 0;
  }
  for (long r = 0; ok && r < rounds; ++r) {
    for (long p = 0; ok && p < pairs; ++p) {
      const size_t at = (size_t)p;
      ok = (r + p) % 2 == 0 ? record(&a, first, at) && record(&b, second, at)
                            : record(&b, second, at) && record(&a, first, at);
    }
    if (ok) {
      const double median = quantile(a.round, (size_t)pairs, 0.5);
      ratios[r] = median / quantile(b.round, (size_t)pairs, 0.5);
    }
  }
  if (ok) {
    const double aRss = quantile(a.rssKib, total, 0.5);
    const double bRss = quantile(b.rssKib, total, 0.5);
    printf("  median wall time: %.0f us against %.0f us\n", quantile(a.seconds, total, 0.5) * 1e6,
           quantile(b.seconds, total, 0.5) * 1e6);
    printf("  time ratio: %.3f (quartiles of the rounds %.3f to %.3f)\n",
           quantile(ratios, (size_t)rounds, 0.5), quantile(ratios, (size_t)rounds, 0.25),
           quantile(ratios, (size_t)rounds, 0.75));
    printf("  peak RSS: %.0f KiB against %.0f KiB, difference %+.0f KiB\n", aRss, bRss,
           aRss - bRss);
  }
  free(ratios);
  release(&b);
  release(&a);
  return ok ? 0 : 1;
}
