import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { buildStore } from './index';

type W = Record<string, unknown>;
const w = window as unknown as W;

beforeEach(() => {
  localStorage.clear();
});
afterEach(() => {
  delete w.__OVIX_DESKTOP__;
});

const alice = { id: 7, name: 'Alice' };

describe('initial session', () => {
  beforeEach(() => {
    localStorage.setItem('isLogin', 'true');
    localStorage.setItem('user', JSON.stringify(alice));
    localStorage.setItem('token', 'tok');
    localStorage.setItem('isEnter_7', 'false');
  });

  it('is restored from local storage in a browser', () => {
    const s = buildStore();
    expect(s.state.user).toMatchObject({ isLogin: true, user: alice, token: 'tok', isEnter: false });
  });

  it('starts logged out inside the host whatever local storage holds', () => {
    w.__OVIX_DESKTOP__ = true;
    const s = buildStore();
    expect(s.state.user).toMatchObject({ isLogin: false, user: null, token: null, isEnter: true });
  });
});

describe('mutations that persist', () => {
  it.each([
    ['app/SET_SKIN', 'url(x.jpg)', 'skin3.0', 'url(x.jpg)'],
    ['app/SET_SIDECOLLAPSED', true, 'isSideCollapsed', 'true'],
    ['app/SET_WINMAXIMIZE', true, 'isWinMaximize', 'true'],
    ['app/SET_WINMINIMIZE', false, 'isWinMinimize', 'false'],
    ['user/SET_ISLOGIN', true, 'isLogin', 'true'],
    ['user/SET_TOKEN', 'abc', 'token', 'abc'],
    ['user/SET_USER', alice, 'user', JSON.stringify(alice)],
  ])('%s writes %s', (mutation, value, key, stored) => {
    buildStore().commit(mutation, value);
    expect(localStorage.getItem(key)).toBe(stored);
  });

  it('keeps the collapsed side bar and the skin across a restart', () => {
    const first = buildStore();
    first.commit('app/SET_SIDECOLLAPSED', true);
    first.commit('app/SET_SKIN', 'url(y.jpg)');
    const second = buildStore();
    expect(second.getters.isSideCollapsed).toBe(true);
    expect(second.getters.skin).toBe('url(y.jpg)');
  });

  it('keeps the Enter-sends preference per user', () => {
    const s = buildStore();
    s.commit('user/SET_USER', alice);
    s.commit('user/SET_ENTER', false);
    s.commit('user/SET_USER', { id: 8, name: 'Bob' });
    expect(s.getters.isEnter).toBe(true);
    s.commit('user/SET_USER', alice);
    expect(s.getters.isEnter).toBe(false);
  });

  it('CLEAR_STATE drops the session and the per-user lists', () => {
    const s = buildStore();
    s.commit('user/SET_ISLOGIN', true);
    s.commit('user/SET_USER', alice);
    s.commit('user/SET_TOKEN', 'abc');
    s.commit('user/SET_FRIENDLIST', [alice]);
    s.commit('user/SET_SHOWID', '9');
    s.commit('user/CLEAR_STATE');
    expect(s.state.user).toMatchObject({ isLogin: false, user: null, token: null, friends: [], showId: '' });
    expect(['isLogin', 'user', 'token'].map((k) => localStorage.getItem(k))).toEqual([null, null, null]);
  });
});
