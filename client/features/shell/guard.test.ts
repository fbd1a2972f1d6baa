import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { RouteLocationNormalized } from 'vue-router';

vi.mock('@/features/login/api', () => ({}));
vi.mock('@/features/shell/database', () => ({ closeUserDatabase: vi.fn() }));

import { buildStore } from '@/store';
import { createGuard, type GuardDeps } from './guard';

function target(path: string, query: Record<string, string> = {}, requireAuth = false): RouteLocationNormalized {
  const search = new URLSearchParams(query).toString();
  return { path, query, meta: { requireAuth }, fullPath: path + (search ? '?' + search : '') } as never;
}

function setup(opts: { inHost: boolean; loggedIn: boolean }) {
  localStorage.clear();
  const store = buildStore();
  if (opts.loggedIn) store.commit('user/SET_ISLOGIN', true);
  const deps: GuardDeps = {
    store,
    inHost: () => opts.inHost,
    loginWin: vi.fn(),
    showWin: vi.fn(),
    dataStartup: vi.fn().mockResolvedValue(undefined),
    friendAliases: vi.fn().mockResolvedValue({ 5: 'Mum' }),
  };
  return { store, deps, guard: createGuard(deps) };
}

beforeEach(() => localStorage.clear());

describe('navigation guard', () => {
  it.each([
    // inHost, loggedIn, path, requireAuth, result, login window opened, window shown
    [true, false, '/contact', true, true, true, false],
    [false, false, '/contact', true, { path: '/login', query: { redirect: '/contact' } }, false, false],
    [true, false, '/about', false, true, false, true],
    [false, false, '/register', false, true, false, true],
    [true, true, '/login', false, true, false, true],
    [false, true, '/login', false, '/', false, false],
    [true, true, '/contact', true, true, false, true],
  ])('host=%s logged-in=%s %s', async (inHost, loggedIn, path, requireAuth, result, opensLogin, shows) => {
    const { deps, guard } = setup({ inHost, loggedIn });
    await expect(guard(target(path, {}, requireAuth))).resolves.toEqual(result);
    expect(vi.mocked(deps.loginWin).mock.calls.length > 0).toBe(opensLogin);
    expect(vi.mocked(deps.showWin).mock.calls.length > 0).toBe(shows);
  });

  it('never opens the login window from a window beside the main one', async () => {
    const { deps, guard } = setup({ inHost: true, loggedIn: false });
    deps.auxiliaryWindow = () => true;
    await expect(guard(target('/skin', {}, true))).resolves.toBe(true);
    expect(deps.loginWin).not.toHaveBeenCalled();
  });

  it('rebuilds the aliases and keeps the query of every entered route', async () => {
    const { store, guard } = setup({ inHost: false, loggedIn: true });
    await guard(target('/chat/group-chat', { id: '3' }, true));
    expect(store.getters.aliasMap).toEqual({ 5: 'Mum' });
    expect(store.getters.routePath).toEqual({ id: '3' });
  });

  it('takes a session from the main window URL once and starts the data start-up', async () => {
    const { store, deps, guard } = setup({ inHost: true, loggedIn: false });
    const query = { user: JSON.stringify({ id: 7, name: 'A' }), isLogin: 'true', token: 'T' };
    await expect(guard(target('/', query, true))).resolves.toBe(true);
    expect(store.state.user).toMatchObject({ isLogin: true, token: 'T', user: { id: 7, name: 'A' } });
    expect(deps.loginWin).not.toHaveBeenCalled();
    store.commit('user/SET_TOKEN', 'later');
    await guard(target('/', query, true));
    expect(deps.dataStartup).toHaveBeenCalledTimes(1);
    expect(store.getters.token).toBe('later');
  });

  it.each([
    ['no user in the query', { token: 'T' }],
    ['a user that is not JSON', { user: '{oops', token: 'T' }],
  ])('leaves the store alone with %s', async (_, query) => {
    const { store, deps, guard } = setup({ inHost: true, loggedIn: false });
    await guard(target('/', query, true));
    expect(store.getters.isLogin).toBe(false);
    expect(deps.dataStartup).not.toHaveBeenCalled();
    expect(deps.loginWin).toHaveBeenCalled();
  });
});
