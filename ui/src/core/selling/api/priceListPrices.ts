import {
  mapPriceList,
  mapResolvedPrice,
  resolvePriceOffline,
  resolveRequestChunks,
  type PriceList,
  type ResolvedPrice,
} from '../../../domain/pricing/priceLists';
import { asList, asRecord, textOr } from '../../../domain/shared/json';
import { ApiHttpError, sessionRequiredError } from '../../api/errors';
import { jsonBody, queryString, type JsonObject, type RequestFn } from '../../api/request';
import { cachedProductsFor } from '../../data/shopData';
import type { DataService } from '../../data/dataService';
import type { OfflineCache } from '../../offline/cache';

// A price list's prices for a set of products: from the backend in chunks, or worked out from the
// offline copy (the list with its explicit items, and the catalog) when the backend is away.

export interface ResolvedPriceList {
  priceList: PriceList;
  prices: ResolvedPrice[];
}

export type ResolvePrices = (priceListId: string, productIds: Iterable<string>) => Promise<ResolvedPriceList>;

export interface PriceResolverDeps {
  request: RequestFn;
  currentToken: () => Promise<string | null>;
  // Reads GET /pos/session into the stored session; rejects when the session is gone.
  refreshSession: () => Promise<unknown>;
  service: Pick<DataService, 'read'>;
  // The branch whose catalog copy the offline prices are based on.
  branchId: () => string;
}

const RESOLVE_PATH = '/client-price-lists/resolve-prices';
// Three chunks of 250 on a slow line still finish before the data service gives up on them.
const RESOLVE_TIMEOUT_MS = 15_000;

const isStatus = (error: unknown, statuses: readonly number[]) => error instanceof ApiHttpError && statuses.includes(error.status);

// Older backends only know the GET form of the call.
async function resolveChunk(request: RequestFn, priceListId: string, productIds: string[]): Promise<JsonObject> {
  try {
    return await request(RESOLVE_PATH, jsonBody({ priceListId, productIds }));
  } catch (error) {
    if (!isStatus(error, [404, 405])) throw error;
    return request(RESOLVE_PATH + queryString({ priceListId, productIds: productIds.join(',') }));
  }
}

async function resolveRemotely(request: RequestFn, priceListId: string, chunks: string[][]): Promise<ResolvedPriceList> {
  let priceList: PriceList | null = null;
  const prices: ResolvedPrice[] = [];
  for (const chunk of chunks) {
    const answer = await resolveChunk(request, priceListId, chunk);
    priceList ??= mapPriceList(answer.priceList);
    prices.push(...asList(answer.prices).map(mapResolvedPrice));
  }
  return { priceList: priceList ?? mapPriceList({ id: priceListId }), prices };
}

// The copy's answer: null when it does not hold the list, so the connection error stands.
export function resolveFromCopy(cache: OfflineCache, branchId: string, priceListId: string, productIds: readonly string[]): ResolvedPriceList | null {
  const listJson = cache.priceLists.find((entry) => textOr(asRecord(entry).id) === priceListId);
  if (listJson === undefined) return null;
  const priceList = mapPriceList(listJson);
  const wanted = new Set(productIds);
  const products = (cachedProductsFor(cache, branchId) ?? []).filter((product) => wanted.has(product.id));
  return { priceList, prices: products.map((product) => resolvePriceOffline(priceList, product)) };
}

export function createPriceResolver(deps: PriceResolverDeps): ResolvePrices {
  const online = async (priceListId: string, chunks: string[][]) => {
    try {
      return await resolveRemotely(deps.request, priceListId, chunks);
    } catch (first) {
      if (!isStatus(first, [401])) throw first;
      try {
        await deps.refreshSession();
      } catch {
        throw first;
      }
      return resolveRemotely(deps.request, priceListId, chunks);
    }
  };

  return async (priceListId, productIds) => {
    if (!(await deps.currentToken())) {
      throw sessionRequiredError();
    }
    const chunks = resolveRequestChunks(productIds);
    const ids = chunks.flat();
    return deps.service.read<ResolvedPriceList>(
      {
        remote: () => online(priceListId, chunks),
        // The lists and the catalog reach the copy through their own reads.
        write: () => undefined,
        read: (cache) => resolveFromCopy(cache, deps.branchId(), priceListId, ids),
      },
      { forceRemote: true, timeoutMs: RESOLVE_TIMEOUT_MS },
    );
  };
}
