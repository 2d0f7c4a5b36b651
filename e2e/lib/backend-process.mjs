// Kills a backend a test started the hard way (no shutdown, no flush), the moment the test wants.
export function killBackendHard(backend) {
  process.kill(backend.pid, 'SIGKILL');
}
