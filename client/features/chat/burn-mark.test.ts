import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount } from '@vue/test-utils';
import BurnMark from './BurnMark.vue';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(100_000);
});
afterEach(() => vi.useRealTimers());

describe('BurnMark', () => {
  it('waits while unread, then counts down and reports the burn once', async () => {
    const w = mount(BurnMark, { props: { age: 5, ageBegineTime: 0 } });
    expect(w.text()).toBe('');
    await vi.advanceTimersByTimeAsync(10_000);
    expect(w.emitted('burnt')).toBeUndefined();

    await w.setProps({ ageBegineTime: Date.now() });
    expect(w.text()).toBe('5s');
    await vi.advanceTimersByTimeAsync(2_000);
    expect(w.text()).toBe('3s');
    await vi.advanceTimersByTimeAsync(10_000);
    expect(w.text()).toBe('0s');
    expect(w.emitted('burnt')).toHaveLength(1);
  });
});
