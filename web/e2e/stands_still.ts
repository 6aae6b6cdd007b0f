// That work which is held does nothing can only be watched for a while. What was on its way when it was held
// may still land (later on a busy machine), so first comes a quiet stretch of equal samples, then a few
// seconds more, sampled often, in which nothing may change.
import { expect } from 'vitest';

const QUIET_SAMPLES = 6;
const SAMPLE_EVERY_MS = 300;

export async function standsStill<T>(sample: () => T | Promise<T>): Promise<T> {
  let last: T | undefined;
  let quiet = 0;
  await expect
    .poll(async () => {
      const now = await sample();
      quiet = now === last ? quiet + 1 : 0;
      last = now;
      return quiet >= QUIET_SAMPLES;
    }, { interval: SAMPLE_EVERY_MS })
    .toBe(true);
  const held = await sample();
  for (let i = 0; i < 10; i++) {
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(await sample()).toBe(held);
  }
  return held;
}
