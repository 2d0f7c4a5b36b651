export type PerformanceProfile = 'low' | 'standard';
export const PERFORMANCE_PROFILE_KEY = 'gardenbook:performance-profile';

export interface ProfileTraits {
  stored: string | null;
  userAgent: string;
  deviceMemoryGb?: number | undefined;
  cores?: number | undefined;
}

// Old Windows, little memory or few cores get the lighter profile; a stored choice wins.
export function performanceProfile(traits: ProfileTraits): PerformanceProfile {
  if (traits.stored === 'low' || traits.stored === 'standard') return traits.stored;
  if (/Windows NT 6\.[123]/.test(traits.userAgent)) return 'low';
  const memory = traits.deviceMemoryGb;
  const cores = traits.cores;
  if (memory !== undefined && memory <= 2) return 'low';
  if (cores !== undefined && cores <= 2) return 'low';
  if (memory !== undefined && cores !== undefined && memory <= 4 && cores <= 4) return 'low';
  return 'standard';
}

// Intervals that double on a low-end till.
export function profileInterval(profile: PerformanceProfile, standardMs: number): number {
  return profile === 'low' ? standardMs * 2 : standardMs;
}
