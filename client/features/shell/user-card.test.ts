import { describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';

const state = vi.hoisted(() => ({ relation: 'friend', onLine: false as boolean | number }));
vi.mock('@/core/contacts/relations', () => ({
  relationOf: async () => state.relation,
  canWrite: (r: string) => r === 'friend' || r === 'both' || r === 'colleague',
}));
vi.mock('vue-router', () => ({ useRouter: () => ({ push: vi.fn() }) }));
vi.mock('@/store', () => ({
  store: { state: { user: { get onLine() { return state.onLine; } } } },
  useAppStore: () => ({ state: { user: { user: { id: 1 } } } }),
}));
vi.mock('element-plus', () => ({ ElMessage: { error: vi.fn() } }));

import { bus } from '@/features/shell/bus';
import { ElMessage } from 'element-plus';
import UserCard from './UserCard.vue';

const card = async (relation: string) => {
  state.relation = relation;
  const w = mount(UserCard, { props: { user: { id: 7, name: 'Wang' } as never, x: 0, y: 0 } });
  await flushPromises();
  return w;
};

describe('UserCard calls', () => {
  it('calls a friend by voice or video, and refuses while a call is on', async () => {
    const heard = vi.fn();
    bus.on('callRtcBus', heard);
    const w = await card('friend');
    await w.get('[data-test="user-card-video"]').trigger('click');
    await w.get('[data-test="user-card-voice"]').trigger('click');
    expect(heard.mock.calls.map((c) => c[0])).toEqual([{ rtcType: 'video', userId: 7 }, { rtcType: 'voice', userId: 7 }]);

    state.onLine = true;
    await w.get('[data-test="user-card-voice"]').trigger('click');
    expect(heard).toHaveBeenCalledTimes(2);
    expect(ElMessage.error).toHaveBeenCalledWith('当前正在通话中');
    bus.off('callRtcBus', heard);
    state.onLine = false;
  });

  it('offers no call to a stranger', async () => {
    const w = await card('stranger');
    expect(w.find('[data-test="user-card-voice"]').exists()).toBe(false);
    expect(w.find('[data-test="user-card-video"]').exists()).toBe(false);
  });
});
