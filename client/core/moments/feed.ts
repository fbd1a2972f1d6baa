// Where a page of posts comes from: a person's album from the server; the timeline's first page from the cache
// unless something unseen is waiting (`force`) or the cache is empty; every other page from the server.
import { getLocalFzList, type Moment } from './local';

const LOCAL_PAGE_SIZE = 20;

interface FeedAnswer {
  code?: number;
  data?: Moment[] | null;
  page?: { currentPage?: number; countPage?: number };
  fromCache?: boolean;
}

export interface FeedApi {
  getFzList: (page: number) => Promise<FeedAnswer>;
  getselfFz: (page: number) => Promise<FeedAnswer>;
  getOtherFz: (uid: number, page: number) => Promise<FeedAnswer>;
}

export async function fetchMomentPage(
  q: { album: number | null; me: number; page: number; force: boolean },
  api: FeedApi,
): Promise<FeedAnswer> {
  if (q.album !== null) return q.album === q.me ? api.getselfFz(q.page) : api.getOtherFz(q.album, q.page);
  if (q.page === 0 && !q.force) {
    const cached = await getLocalFzList(0, LOCAL_PAGE_SIZE);
    if (cached.code === 200)
      return { code: 200, data: cached.data as Moment[], page: { currentPage: 0, countPage: cached.page.countPage }, fromCache: true };
  }
  return api.getFzList(q.page);
}
