#pragma once
// The two system-wide named events through which another process (an installer that
// replaces the service libraries, say) asks every process to let go of the service
// libraries and later to take them up again. Both are manual-reset events; whoever opens
// one first creates it. Every process served by one Windows session (one wineserver
// under Wine) sees the same two objects.
namespace phoneapi {

inline constexpr char kUnloadRequestEventName[] = "Global\\9D14093C-8B2C-49aa-A328-35C1BDB2BC15";
inline constexpr char kReloadRequestEventName[] = "Global\\8427ACED-9495-4cb7-A13D-B98012DF6654";

}  // namespace phoneapi
