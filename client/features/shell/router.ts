// History-style routes: the host serves index.html for every unknown path, so "/login" or "/about" work as window
// URLs. The full route table and its guard grow here.
import { createRouter, createWebHistory, type RouteRecordRaw } from 'vue-router';

export const routes: RouteRecordRaw[] = [
  { path: '/', name: 'home', component: () => import('./HomeView.vue') },
  { path: '/:pathMatch(.*)*', redirect: '/' },
];

export function buildRouter() {
  return createRouter({ history: createWebHistory(), routes });
}
