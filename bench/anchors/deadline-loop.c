/* The anchor of the splash benchmarks: a loop that sleeps to absolute deadlines at the
 * PC's 18.2 ticks a second and writes one byte at each, as the least a program paced by
 * the tick can cost. */
#include <time.h>
#include <unistd.h>

int main(void) {
  const long periodNs = 1000000000L * 10 / 182;
  struct timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  for (;;) {
    deadline.tv_nsec += periodNs;
    while (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_nsec -= 1000000000L;
      ++deadline.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, NULL);
    if (write(1, "x", 1) < 0) return 1;
  }
}
